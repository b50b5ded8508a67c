#pragma once
// The result lines of every evaluation, written here alone: "a <node> = <value>" for a root
// line's value and "x-Koordinate P<vertex> = <x>" for the coordinate.
#include <cstdint>
#include <string>
#include <string_view>

#include "extended.hpp"

namespace gon {

std::string ResultLine(std::int32_t node, std::string_view value);
std::string CoordinateLine(std::int64_t vertex, std::string_view x);
// An 80-bit value's line, its number text (FormatValue) with the decimal mark `mark` written
// in place: one allocation a line, for evaluators that write thousands.
std::string ResultLine(std::int32_t node, Extended value, char mark);
// The same line into `line`, whose room is kept: one allocation for a whole result list.
void AssignResultLine(std::string& line, std::int32_t node, Extended value, char mark);
std::string CoordinateLine(std::int64_t vertex, Extended x, char mark);

}  // namespace gon
