#pragma once
// The program's icon: a small stellated dodecahedron, orange, seen slightly from above, its
// faces shaded by one light. The same projected faces are painted into pixmaps for the window
// and written out as gon65537.svg, so both pictures come from one geometry.
#include <QColor>
#include <QIcon>
#include <QImage>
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
// The sizes the program's icon holds, in pixels.
inline constexpr int kStarIconSizes[] = {16, 24, 32, 48, 64, 128};
// The star painted at `size` x `size` (premultiplied ARGB, transparent ground). Needs no
// QGuiApplication, so the build can paint it too.
QImage StarImage(int size);
QPixmap StarPixmap(int size);
// The star in every size of kStarIconSizes, painted now.
QIcon StarIcon();
// The icon of the title bar and the task bar entry: StarIcon's pictures as the build painted
// them (application_icon.cpp), not painted again at every start.
QIcon ApplicationIcon();
// The icon as an SVG document (64 x 64 user units).
QString StarSvg();

}  // namespace gon
