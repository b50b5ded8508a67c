// Writes the exports' hand-made orientation fixture (export_fixture.hpp) as a GeoGebra file, for
// ggb_test.sh, and prints where its points belong, "NAME X Y" a line:
//   export_fixture_writer FILE.ggb
#include <cstdio>
#include <fstream>
#include <iostream>

#include "export_fixture.hpp"
#include "ggb_export.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: export_fixture_writer FILE.ggb\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << gon::construct::GeoGebraFile(gon::test::OrientationFixture());
  out.close();
  if (!out) {
    std::cerr << "export_fixture_writer: cannot write " << argv[1] << "\n";
    return 1;
  }
  for (const gon::test::ExpectedPoint& p : gon::test::OrientationFixturePoints()) {
    std::printf("%s %.17g %.17g\n", p.name.c_str(), p.x, p.y);
  }
  return 0;
}
