// construct_replay as a process: its exit status and what it prints for a valid protocol (from
// a file and from standard input), an invalid one and a wrong command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The outcome of one run: the exit status, or -1 if the shell did not exit normally, and the whole
// of what the tool wrote to standard output and to standard error.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Each test gets a folder of its own, made in SetUp and removed in TearDown. Start writes the
// tool's output into it as the files out and err, and each run overwrites them.
class ReplayTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/gon_replay_tool_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the tool with `args` (shell words) and standard input from `in` (a path, or /dev/null).
  ToolRun Start(const std::string& args, const std::string& in = "/dev/null") {
    // GON_REPLAY_PATH is a string literal, so it joins the quote beside it at compile time. `args`
    // is pasted in unquoted, so callers quote paths themselves.
    const std::string command = "'" GON_REPLAY_PATH "' " + args + " <'" + in + "' >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    const int raw = std::system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Read("out");
    r.err = Read("err");
    return r;
  }

  std::string dir_;
};

const std::string kTriangle =
    "# circles: 2\n"
    "O = Point(0, 0)\nE = Point(1, 0)\nxaxis = Line(O, E)\nunit = Circle(O, E)\n"
    "a0 = Intersect(xaxis, unit, 1)\nc = Circle(a0, O)\nV = Intersect(c, unit, 1)\n";

TEST_F(ReplayTool, ValidFromFileAndStandardInput) {
  const std::string file = Write("triangle", kTriangle);
  // The hexagon's vertex 2 lies at 2·2π/6 = 2π/3, the same point as the triangle's vertex 1, so
  // all five runs must accept the same file.
  for (const ToolRun& r : {Start("--prime 3 --vertex 1 '" + file + "'"), Start("--prime 3 --vertex 1 -", file),
                       Start("--bits 512 --prime 3 --vertex 1 '" + file + "'"), Start("--sides 3 --vertex 1 -", file),
                       Start("--sides 6 --vertex 2 -", file)}) {
    EXPECT_EQ(r.status, 0) << r.err;
    // The chord of c and the unit circle is sqrt 3, printed as 1.73.
    EXPECT_NE(r.out.find("smallest separation of two common points: 1.73 (line 8)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("summary: 1 of 5 counts given"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("final error: "), std::string::npos) << r.out;
  }
}

TEST_F(ReplayTool, InvalidConstructionExitsOneNamingTheLine) {
  const std::string file = Write("triangle", kTriangle);
  // Choice 1 picks the upper point (-1/2, sqrt 3/2), but vertex 2 is the lower one. The final
  // check fails, the tool exits with 1 and nothing is printed.
  const ToolRun r = Start("--prime 3 --vertex 2 '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("construct_replay: line 8: V = (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("from vertex 2 of the 3-gon"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // A vertex beyond 2^31 reaches the check whole.
  const ToolRun large = Start("--sides 4294967295 --vertex 4294967294 '" + file + "'");
  EXPECT_EQ(large.status, 1);
  EXPECT_NE(large.err.find("from vertex 4294967294 of the 4294967295-gon"), std::string::npos) << large.err;
}

TEST_F(ReplayTool, UsageErrorsExitTwo) {
  const std::string file = Write("triangle", kTriangle);
  // Each command line is wrong: a missing option or file, a vertex out of range or unreadable, too
  // few bits, both --sides and --prime, or too few or too many sides.
  const std::string cases[] = {
      "--vertex 1 '" + file + "'", "--prime 3 '" + file + "'", "--prime 3 --vertex 1",
        "--prime 3 --vertex 3 '" + file + "'", "--prime 3 --vertex x '" + file + "'",
        "--prime 3 --vertex 99999999999999999999 '" + file + "'", "--bits 8 --prime 3 --vertex 1 '" + file + "'",
        "--prime 3 --vertex 1 '" + dir_ + "/missing'", "--sides 3 --prime 3 --vertex 1 '" + file + "'",
        "--sides 2 --vertex 1 '" + file + "'", "--sides 4294967296 --vertex 1 '" + file + "'",
        "--sides 15 --vertex 15 '" + file + "'", "--sides 2097152 --vertex all '" + file + "'"};
  for (const std::string& args : cases) {
    const ToolRun r = Start(args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_NE(r.err, "") << args;
  }
}

}  // namespace
