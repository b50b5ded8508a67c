#pragma once
// The failures that end an evaluation. Each carries the exact message the user sees; the
// class name is what a start-up failure report shows as the failure's kind.
#include <stdexcept>
#include <string>

namespace gon {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

#define GON_FAILURE(Name)                                                  \
  class Name : public Exception {                                          \
   public:                                                                 \
    using Exception::Exception;                                            \
    const char* ClassName() const noexcept override { return #Name; }      \
  }

GON_FAILURE(EConvertError);     // "'%s' is not a valid integer value"
GON_FAILURE(EInvalidOp);        // "Invalid floating point operation"
GON_FAILURE(EOverflow);         // "Floating point overflow"
GON_FAILURE(EStringListError);  // "List index out of bounds (%d)"
GON_FAILURE(EOutOfResources);   // "Unable to insert a line"
GON_FAILURE(EScriptError);      // a line the evaluator cannot go on with; names its position

#undef GON_FAILURE

// The text a failure display shows: a "." is appended when the message's last character,
// as an unsigned 8-bit code, is above that of ".".
std::string DisplayedMessage(const std::string& message);

// Throws EStringListError("List index out of bounds (<position>)"): a line list read past its end.
[[noreturn]] void ThrowListIndexOutOfBounds(long long position);

// Throws the failure that ends an evaluation after an arithmetic fault, given the flags of
// the extended operations (extended.hpp): an invalid operation gives EInvalidOp, an overflow
// EOverflow. Any other flags (inexact, underflow) are silent and it returns.
void ThrowOnArithmeticFault(unsigned flags);

}  // namespace gon
