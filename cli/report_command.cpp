// `gon65537-cli report`: one HTML page with the numbers of `check`, the pictures and the chain.
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "command_line.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "picture_data.hpp"
#include "progress.hpp"
#include "report_page.hpp"

namespace gon::cli {

// The progress line is drawn only when standard error is a terminal; ChainStudy gets a pointer to
// it so that it can report its stages while the study runs.
int ReportCommand(const PictureRequest& request, const std::string& output, std::ostream& out, std::ostream& err) {
  Progress progress(Progress::ErrorIsTerminal());
  const ChainStudy study(request, true, &progress);
  const std::string page = picture::ReportPage(study.Report());
  // Done comes before WriteOutput, so the progress line is wiped before any message about the
  // write reaches standard error.
  progress.Done();
  // To standard output, or to the file whole or not at all.
  return WriteOutput(output, page, out, err) ? kExitOk : kExitFailure;
}

namespace {

struct ReportOptions {
  PolygonOptions polygon;
  ValueOption precision;
  ValueOption output;
};

// The options sit behind a shared_ptr so that the closure, which runs after parsing, reads the
// values the parser filled in. The closure holds the App by reference, so the App must outlive it.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<ReportOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--precision", "BITS", given->precision);
  line.Value("--output", "FILE", given->output, {kFileWord});
  return [given, &command = line.App()] {
    // The polygon and precision are checked only here, when the command runs.
    const PictureRequest request = PictureRequestOf(given->polygon, given->precision, command);
    return ReportCommand(request, OutputOf(given->output, command), std::cout, std::cerr);
  };
}

}  // namespace

const Command commands::kReport = {
    "report", "report [--prime P | --sides N] [--vertex K] [--precision BITS] [--output FILE]",
    "one self-contained HTML page: how exact the chain is, the three\n"
    "           pictures and the chain itself",
    "gon65537-cli report --precision 128 --output report.html", Add};

}  // namespace gon::cli
