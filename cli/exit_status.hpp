#pragma once
// The one place where a failure of the companion becomes its message and exit status: every
// command runs inside ExitStatusOf, so nothing it throws ends the process by a signal.
#include <functional>
#include <iosfwd>

namespace gon::cli {

// Runs `command` and returns its status; what it throws instead is reported on `err` as the
// last line and mapped to a status:
//   running out of memory (std::bad_alloc, also from GMP and MPFR, or a size beyond what can
//     be allocated): "Out of memory", 1;
//   a failure of the evaluation (gon::Exception): its message as the window shows it, 1;
//   output refused (OutputRefused): its message is already on `err`, 1;
//   an input that cannot be read (ReadFailure) and that the command did not name: 2;
//   anything else: "gon65537-cli: internal error: ...", 1.
// Before the command runs, GMP and MPFR are made to throw std::bad_alloc when an allocation
// fails, instead of printing their own message and aborting.
int ExitStatusOf(std::ostream& err, const std::function<int()>& command);

}  // namespace gon::cli
