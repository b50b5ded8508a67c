#pragma once
// The decimal mark of the number texts: one 8-bit character for the whole process, taken from
// the user's locale.
namespace gon {

// The mark FormatValue uses without one given, "." until read.
char DecimalMark();
void SetDecimalMark(char mark);
// Sets the mark from the user's numeric locale: its decimal point when that is exactly one
// character, else ".".
void ReadDecimalMark();

}  // namespace gon
