/*
 * Adds a full stop to a non-empty message whose last byte sorts above '.', so "Done" becomes
 * "Done.".
 */
#include "failures.hpp"

namespace gon {

std::string DisplayedMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
    return message + ".";
  }
  return message;
}

}  // namespace gon
