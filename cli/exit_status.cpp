#include "exit_status.hpp"

#include <cstring>
#include <exception>
#include <new>
#include <ostream>
#include <stdexcept>

#include "commands.hpp"
#include "failures.hpp"
#include "io.hpp"
#ifdef GON_WITH_MPFR
#include "mpfr_number.hpp"
#endif

namespace gon::cli {
namespace {

// The handlers write without allocating: they may run because memory ran out.
int OutOfMemory(std::ostream& err) {
  err << "Out of memory\n";
  return kExitFailure;
}

// `message` as the window's failure display shows it (DisplayedMessage), written piece by piece.
int EvaluationFailed(std::ostream& err, const char* message) {
  const std::size_t n = std::strlen(message);
  err << message;
  if (n > 0 && static_cast<unsigned char>(message[n - 1]) > static_cast<unsigned char>('.')) err << '.';
  err << '\n';
  return kExitFailure;
}

}  // namespace

int ExitStatusOf(std::ostream& err, const std::function<int()>& command) {
  try {
#ifdef GON_WITH_MPFR
    ThrowBadAllocFromGmp();
#endif
    return command();
  } catch (const std::bad_alloc&) {
    return OutOfMemory(err);
  } catch (const std::length_error&) {
    // A string or vector asked to grow beyond what any allocation can hold.
    return OutOfMemory(err);
  } catch (const Exception& failure) {
    return EvaluationFailed(err, failure.what());
  } catch (const OutputRefused&) {
    return kExitFailure;
  } catch (const ReadFailure& failure) {
    err << "gon65537-cli: cannot read the input: " << failure.reason << "\n";
    return kExitUsage;
  } catch (const std::exception& fault) {
    err << "gon65537-cli: internal error: " << fault.what() << "\n";
    return kExitFailure;
  } catch (...) {
    err << "gon65537-cli: internal error\n";
    return kExitFailure;
  }
}

}  // namespace gon::cli
