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

// The whole story: the unit circle, every Carlyle circle in full, the period points, the
// constants laid off on the axes and the vertices, with a margin. The helper circles that find
// centres and carry distances are left out: they are often far larger and say little.
ViewBox WholeView(const Construction& c);

// Around the unit circle: the vertex (or polygon), J, and the Carlyle circles and period points
// that lie near it.
ViewBox UnitView(const Construction& c);

// The one view for a single picture: the whole story while the unit circle stays large enough
// in it to be read (the 3-, 5- and 17-gon), else the view around the unit circle.
ViewBox MainView(const Construction& c);

// True when MainView is the whole story.
bool WholeViewFits(const Construction& c);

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
