// Writes the icon as SVG to standard output; app/gon65537.svg is its checked-in output.
#include <QGuiApplication>

#include <cstdio>

#include "star_icon.hpp"

int main() {
  const QByteArray svg = gon::StarSvg().toUtf8();
  const auto size = static_cast<std::size_t>(svg.size());
  // A short write (a full disk) must not pass for a whole icon.
  if (std::fwrite(svg.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
    std::perror("gon65537-icon-svg: cannot write the icon");
    return 1;
  }
  return 0;
}
