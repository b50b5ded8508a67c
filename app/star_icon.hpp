#pragma once
// The program's icon: a small stellated dodecahedron, orange, seen slightly from above, its
// faces shaded by one light. The same projected faces are painted into pixmaps for the window
// and written out as gon65537.svg, so both pictures come from one geometry.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPolygonF>
#include <QString>

#include <vector>

namespace gon {

struct IconFace {
  QPolygonF Outline;  // in a 64 x 64 box
  QColor Fill;
};

// The visible faces in painting order (farthest first).
std::vector<IconFace> StarFaces();
QPixmap StarPixmap(int size);
QIcon StarIcon();
// The icon of the title bar and the task bar entry: the star in every size StarIcon holds.
QIcon ApplicationIcon();
// The icon as an SVG document (64 x 64 user units).
QString StarSvg();

}  // namespace gon
