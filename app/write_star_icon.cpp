// Writes the program's icon for application_icon.cpp to compile in:
//   write_star_icon PIXELS
// PIXELS: the premultiplied ARGB words of StarImage(size) for every size of kStarIconSizes in
// turn, row by row, separated by commas. Run at build time, so a start of the window shows the
// star without painting it.
#include <cstdio>
#include <fstream>
#include <string>

#include "star_icon.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_star_icon PIXELS\n", stderr);
    return 2;
  }
  std::string text = "// Written by write_star_icon from StarImage(); not to be edited.\n";
  for (const int size : gon::kStarIconSizes) {
    const QImage image = gon::StarImage(size);
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < size; ++x) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%08xu,", static_cast<unsigned>(row[x]));
        text += word;
        text += x % 8 == 7 ? '\n' : ' ';
      }
    }
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "write_star_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
