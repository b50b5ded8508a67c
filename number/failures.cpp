/*
 * Builds the text a failure display shows, and throws the evaluation-ending failures for a list
 * read past its end or for extended-operation fault flags.
 */
#include "failures.hpp"

#include "extended.hpp"

namespace gon {

std::string DisplayedMessage(const std::string& message) {
  // Compared as unsigned so bytes above 127 also get a dot, while "Done!" keeps none, since '!' is
  // below '.'.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
    return message + ".";
  }
  return message;
}

void ThrowListIndexOutOfBounds(long long position) {
  throw EStringListError("List index out of bounds (" + std::to_string(position) + ")");
}

void ThrowOnArithmeticFault(unsigned flags) {
  // Invalid is tested first, so flags holding both invalid and overflow throw EInvalidOp.
  if ((flags & kFlagInvalid) != 0) throw EInvalidOp("Invalid floating point operation");
  if ((flags & kFlagOverflow) != 0) throw EOverflow("Floating point overflow");
}

}  // namespace gon
