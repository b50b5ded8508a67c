// Writes the icon as SVG to standard output; app/gon65537.svg is its checked-in output.
#include <QGuiApplication>

#include <cstdio>

#include "star_icon.hpp"

int main() {
  const QByteArray svg = gon::StarSvg().toUtf8();
  std::fwrite(svg.constData(), 1, static_cast<std::size_t>(svg.size()), stdout);
  return 0;
}
