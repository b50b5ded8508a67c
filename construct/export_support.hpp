#pragma once
// What the exports of a construction (eukleides, GeoGebra, SVG) share: the region a drawing
// frames, so that all three show the same, and names that the target language accepts. The
// construction's own coordinates (Step::x, y, r) are enough: nothing here is recomputed.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "construction.hpp"

namespace gon::construct {

struct ViewBox {
  double left = -1, bottom = -1, right = 1, top = 1;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

// The whole story: the unit circle, every Carlyle circle in full, the periods, the given
// points and the vertices, and the constants laid off on the axes that lie among them, with a
// margin. The helper circles that find centres and carry distances are left out: they are
// often far larger and say little.
ViewBox WholeView(const Construction& c);

// The x-axis where the periods lie, and a band above and below it: there every Carlyle circle
// meets the axis at its two roots, however large the circle (the 257-gon's first one has a
// radius of 32 for periods within 12 of O).
ViewBox PeriodView(const Construction& c);

// Around the unit circle: the vertex (or polygon), J, and the Carlyle circles and period points
// that lie near it.
ViewBox UnitView(const Construction& c);

// True when the whole story fits one picture with the unit circle still large enough in it to
// be read (the 3-, 5- and 17-gon).
bool WholeViewFits(const Construction& c);

// How many Carlyle circles the main view is about (the first ones): all (the largest int) when
// the whole fits, else those of the first stages (the first two levels of the period tree).
int MainViewCarlyleCircles(const Construction& c);

// The one view for a single picture: WholeView when it fits, else PeriodView.
ViewBox MainView(const Construction& c);

// The name of every step in a language whose own words (`reserved`) a name may not be: the
// step's name, with "'" appended while it is reserved or taken. Protocol names never hold a
// "'", so a changed name cannot meet another step's. Segments, which have no name, get
// `segmentPrefix` + their number from 1 (made unique the same way), or "" when the prefix is
// empty.
std::vector<std::string> SafeNames(const Construction& c, const std::set<std::string, std::less<>>& reserved,
                                   std::string_view segmentPrefix);

// The step's kind of object.
bool IsPointStep(const Step& s);
bool IsCircleStep(const Step& s);

}  // namespace gon::construct
