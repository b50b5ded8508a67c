// `gon65537-cli script --syntax S --digits D`: the export of the core, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "cli_process.hpp"
#include "script_export.hpp"

namespace {

using namespace gon::test;

// Each case runs the program and compares its whole standard output with ExportScript over the
// built calculation script, at the same syntax and digit count. Options are taken in either order
// and as "--syntax X" or "--syntax=X". A case without --digits expects kDefaultExportDigits.
TEST(CliScriptSyntax, PrintsTheExportOfTheCore) {
  const std::vector<std::string> script = gon::BuildCalculationScript();
  const struct {
    std::vector<std::string> args;
    gon::ScriptSyntax syntax;
    int digits;
  } cases[] = {
      {{"script", "--syntax", "gp"}, gon::ScriptSyntax::kGp, gon::kDefaultExportDigits},
      {{"script", "--syntax=python", "--digits", "120"}, gon::ScriptSyntax::kPython, 120},
      {{"script", "--digits", "7", "--syntax", "mathematica"}, gon::ScriptSyntax::kMathematica, 7},
      {{"script", "--digits", "1", "--syntax", "gp"}, gon::ScriptSyntax::kGp, 1},
  };
  for (const auto& c : cases) {
    // For the second case this trace reads "--syntax=python --digits".
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const Outcome o = Start(Invocation(c.args));
    EXPECT_TRUE(o.Exited(0)) << Describe(o);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out == gon::ExportScript(script, c.syntax, c.digits)) << o.out.substr(0, 300);
  }
}

}  // namespace
