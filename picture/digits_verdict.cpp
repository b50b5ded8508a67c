// The words for what the digits of a computed x are worth, shared by the polygon and the report.
#include <string>

#include "pictures.hpp"

namespace gon::picture {

std::string OutsideVerdict(const XDigits& x) {
  if (x.outside > 0) return "above 1: not a cosine";
  if (x.outside < 0) return "below \xE2\x88\x92" "1: not a cosine";
  return {};
}

std::string DigitsVerdict(const XDigits& x) {
  std::string text;
  const std::string all = std::to_string(x.shownDigits);
  if (x.shownDigits == 0) {
    text += "no digit correct";
  } else if (x.rightDigits == x.shownDigits) {
    text += x.shownDigits == 1 ? "its one digit correct" : "all " + all + " digits correct";
  } else if (x.rightDigits == 0) {
    text += "none of its " + all + " digits correct";
  } else {
    text += std::to_string(x.rightDigits) + " of its " + all + " digits correct";
  }
  if (x.cut) text += " (the first " + std::to_string(x.writtenDigits) + " written)";
  return text;
}

}  // namespace gon::picture
