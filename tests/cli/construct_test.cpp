// `construct` as a real process: the protocol is the core's, the summary its first lines, bad
// arguments are usage errors that name the option, and --output writes a file whole or leaves
// what was there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.hpp"
#include "construction.hpp"
#include "construction_picture.hpp"
#include "euk_export.hpp"
#include "ggb_export.hpp"
#include "protocol.hpp"

namespace {

using namespace gon::test;

// Prepends the subcommand and starts the companion with the default Invocation: standard input
// from /dev/null, standard output and error captured, LC_ALL=C and no address-space limit.
Outcome Construct(std::vector<std::string> args) {
  args.insert(args.begin(), "construct");
  return Start(Invocation(std::move(args)));
}

// Each run is held byte for byte against the same construction built in process, so any difference
// between the companion and the core fails here. A successful run must leave standard error empty.
TEST(ConstructCommand, WritesTheCoreProtocolAndItsSummary) {
  const gon::construct::Construction c = gon::construct::BuildConstruction(17, 3);
  const Outcome protocol = Construct({"--prime", "17", "--vertex", "3"});
  ASSERT_TRUE(protocol.Exited(0)) << Describe(protocol);
  EXPECT_EQ(protocol.out, gon::construct::ProtocolText(c));
  EXPECT_EQ(protocol.err, "");

  const Outcome summary = Construct({"--prime", "17", "--vertex", "3", "--summary"});
  ASSERT_TRUE(summary.Exited(0)) << Describe(summary);
  EXPECT_EQ(summary.out, gon::construct::SummaryText(c.counts));
}

// The ggb form is checked through --output and read back from the file, because ggb without
// --output is a usage error (see the cases below).
TEST(ConstructCommand, ExportsAreTheCoresInEachFormat) {
  const gon::construct::Construction c = gon::construct::BuildConstruction(17, 2);
  const Outcome euk = Construct({"--prime", "17", "--vertex", "2", "--format", "euk"});
  ASSERT_TRUE(euk.Exited(0)) << Describe(euk);
  EXPECT_EQ(euk.out, gon::construct::EukleidesProgram(c));

  const TempDir dir;
  const Outcome ggb = Construct({"--prime", "17", "--vertex", "2", "--format", "ggb", "--output", dir.File("17.ggb")});
  ASSERT_TRUE(ggb.Exited(0)) << Describe(ggb);
  EXPECT_EQ(ReadFile(dir.File("17.ggb")), gon::construct::GeoGebraFile(c));

  const Outcome svg = Construct({"--prime", "17", "--vertex", "2", "--format", "svg"});
  ASSERT_TRUE(svg.Exited(0)) << Describe(svg);
  EXPECT_EQ(svg.out, gon::picture::ConstructionPicture(c));
}

// With neither --prime nor --vertex, the summary must equal the one for vertex 8192 of the
// 65537-gon. In the 17-gon searches, the leading newline anchors each pattern at the start of a
// line, so V16 must really be the last intersected vertex and the closing segment must run back to
// V0.
TEST(ConstructCommand, DefaultsToTheProgramsVertexAndTakesAll) {
  const Outcome own = Construct({"--summary"});
  ASSERT_TRUE(own.Exited(0)) << Describe(own);
  EXPECT_EQ(own.out, gon::construct::SummaryText(gon::construct::BuildConstruction(65537, 8192).counts));

  const Outcome all = Construct({"--prime", "17", "--vertex", "all"});
  ASSERT_TRUE(all.Exited(0)) << Describe(all);
  EXPECT_NE(all.out.find("\nV16 = Intersect("), std::string::npos);
  EXPECT_NE(all.out.find("\nSegment(V16, V0)\n"), std::string::npos);
}

// Any constructible N: the core's protocol and its summary, the vertex as a 64-bit number.
TEST(ConstructCommand, BuildsTheNGon) {
  // N = 15 is not prime, so it goes through --sides. The largest case uses vertex N - 1, the top
  // of the range that the usage errors below allow.
  const Outcome fifteen = Construct({"--sides", "15", "--vertex", "4"});
  ASSERT_TRUE(fifteen.Exited(0)) << Describe(fifteen);
  EXPECT_EQ(fifteen.out, gon::construct::ProtocolText(gon::construct::BuildConstruction(15, 4)));
  const Outcome largest = Construct({"--sides", "4294967295", "--vertex", "4294967294", "--summary"});
  ASSERT_TRUE(largest.Exited(0)) << Describe(largest);
  EXPECT_EQ(largest.out,
            gon::construct::SummaryText(gon::construct::BuildConstruction(4294967295, 4294967294).counts));
  // For 12 sides the last vertex is V11, and the polygon closes with the segment V11 to V0.
  const Outcome all = Construct({"--sides", "12", "--vertex", "all"});
  ASSERT_TRUE(all.Exited(0)) << Describe(all);
  EXPECT_NE(all.out.find("\nSegment(V11, V0)\n"), std::string::npos);
}

TEST(ConstructCommand, BadArgumentsAreUsageErrorsThatNameTheOption) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--prime", "7"}, "invalid value '7' for --prime"},
      {{"--prime", "17", "--vertex", "17"}, "invalid value '17' for --vertex: K is an integer from 1 to P - 1 = 16"},
      {{"--vertex", "0"}, "invalid value '0' for --vertex"},
      {{"--vertex", "al"}, "or all"},
      {{"--vertex"}, "option --vertex needs a value"},
      {{"--format", "pdf"}, "invalid value 'pdf' for --format: F is protocol, euk, ggb or svg"},
      {{"--output"}, "option --output needs a value"},
      {{"--format", "ggb"}, "it needs --output FILE"},
      {{"--format", "euk", "--summary"}, "does not go with --format euk"},
      {{"--summary=1"}, "--summary takes no value"},
      {{"--precision", "64"}, "unknown option '--precision' for 'construct'"},
      {{"--sides", "15", "--vertex", "15"}, "K is an integer from 1 to 14 for N = 15, or all"},
      {{"--sides", "4294967295", "--vertex", "4294967295"}, "from 1 to 4294967294 for N = 4294967295"},
      {{"--sides", "262148", "--vertex", "all"}, "--vertex all constructs every vertex of at most 262144 sides"},
      {{"extra"}, "unexpected argument 'extra'"},
  };
  // Every case must exit with status 2, carry its phrase somewhere in standard error, and write
  // nothing to standard output. The failure message names only the first argument, which several
  // cases share (for example "--vertex").
  for (const auto& c : cases) {
    const Outcome o = Construct(c.args);
    EXPECT_TRUE(o.Exited(2)) << c.args.front() << ": " << Describe(o);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// With --prime alone the vertex is 1, so the file must hold the protocol of BuildConstruction(17,
// 1). Its previous "old" content is replaced, and standard output stays empty.
TEST(ConstructCommand, OutputIsWrittenWholeOrNotAtAll) {
  const TempDir dir;
  const std::string file = dir.File("17.txt");
  WriteFile(file, "old\n");
  const Outcome written = Construct({"--prime", "17", "--output", file});
  ASSERT_TRUE(written.Exited(0)) << Describe(written);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(ReadFile(file), gon::construct::ProtocolText(gon::construct::BuildConstruction(17, 1)));

  // Nowhere to write: an error that names the file, and nothing left behind.
  for (const std::string& bad : {dir.File("missing/17.txt"), dir.Path()}) {
    // A path under a missing folder and the temp directory itself cannot be written. Both are
    // runtime failures with status 1, not usage errors with status 2.
    const Outcome refused = Construct({"--prime", "17", "--output", bad});
    EXPECT_TRUE(refused.Exited(1)) << Describe(refused);
    EXPECT_NE(refused.err.find("cannot write '" + bad + "'"), std::string::npos) << refused.err;
  }
  // A folder the writer may not write to: the old file stays as it was.
  const std::string locked = dir.File("locked");
  // The child runs as nobody because root passes over directory permissions, and the 0555 mode
  // would then not stop the write. The mode is set back to 0755 before any check, so the directory
  // can still be cleaned up afterwards.
  std::filesystem::create_directory(locked);
  WriteFile(locked + "/17.txt", "old\n");
  ::chmod(locked.c_str(), 0555);
  const Outcome denied =
      Start(Invocation({"construct", "--prime", "17", "--output", locked + "/17.txt"}).Unprivileged());
  ::chmod(locked.c_str(), 0755);
  EXPECT_TRUE(denied.Exited(1)) << Describe(denied);
  EXPECT_EQ(ReadFile(locked + "/17.txt"), "old\n");
  // Only the top level of the directory is counted, which should hold 17.txt and "locked". A third
  // entry means a refused or denied write left a file behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2u) << "a partial file was left behind";
}

}  // namespace
