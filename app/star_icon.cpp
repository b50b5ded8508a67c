/*
 * Builds a small stellated dodecahedron from 60 triangular spike faces, turns it toward the
 * viewer, drops the faces that point away, orders the rest from farthest to nearest and shades
 * each by one light, all mapped into a 64 x 64 box. StarFaces produces that list of outlines and
 * colours. PaintStar fills and strokes them in that order into a transparent image scaled from 64
 * units. StarIcon works out the faces once and paints them at every icon size, and StarSvg writes
 * the same polygons and colours as SVG text, so the pixel and vector pictures agree.
 */
#include "star_icon.hpp"

#include <QPainter>
#include <QPen>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>

namespace gon {
namespace {

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

struct Triangle {
  std::array<Vec, 3> p;
};

// The 60 spike faces: on each pentagon of a regular dodecahedron stands a pyramid whose side
// faces are golden triangles (apex angle 36 degrees), which makes the small stellated one.
std::vector<Triangle> SpikeFaces() {
  // The 20 vertices are the 8 cube corners plus 12 golden-rectangle points; together they form a
  // dodecahedron whose edge is 2 / phi.
  const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<Vec> v;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1}) v.push_back({double(sx), double(sy), double(sz)});
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      v.push_back({0, a / phi, b * phi});
      v.push_back({a / phi, b * phi, 0});
      v.push_back({a * phi, 0, b / phi});
    }
  const double edge = 2.0 / phi;
  // Face centres of the dodecahedron point along the icosahedron's vertices.
  std::vector<Vec> normals;
  // One direction per pentagon gives 12 normals, and each normal yields 5 triangles, so 60 faces
  // in all.
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      normals.push_back(Unit({0, a * phi, double(b)}));
      normals.push_back(Unit({a * phi, double(b), 0}));
      normals.push_back(Unit({double(a), 0, b * phi}));
    }
  // A golden triangle's side is phi times its base. The apex height follows from Pythagoras, so
  // that the apex lies exactly `side` away from every pentagon corner.
  const double side = edge * phi;                                      // spike edge
  const double circum = edge / (2.0 * std::sin(std::acos(-1.0) / 5));  // pentagon circumradius
  const double height = std::sqrt(side * side - circum * circum);
  std::vector<Triangle> faces;
  for (const Vec& n : normals) {
    std::vector<Vec> ring;
    double best = -1e9;
    // The pentagon's corners are the vertices reaching farthest along n; the 1e-9 margin absorbs
    // rounding so all five compare equal.
    for (const Vec& p : v) best = std::max(best, Dot(p, n));
    for (const Vec& p : v)
      if (Dot(p, n) > best - 1e-9) ring.push_back(p);
    Vec centre{0, 0, 0};
    for (const Vec& p : ring) centre = centre + p;
    centre = (1.0 / double(ring.size())) * centre;
    const Vec apex = centre + height * n;
    // Order the pentagon around its normal.
    const Vec u = Unit(ring[0] - centre);
    const Vec w = Cross(n, u);
    std::sort(ring.begin(), ring.end(), [&](const Vec& a, const Vec& b) {
      return std::atan2(Dot(a - centre, w), Dot(a - centre, u)) < std::atan2(Dot(b - centre, w), Dot(b - centre, u));
    });
    for (std::size_t i = 0; i < ring.size(); ++i) faces.push_back({{ring[i], ring[(i + 1) % ring.size()], apex}});
  }
  return faces;
}

Vec Rotate(Vec p) {
  // A turn about the vertical axis, then a tilt towards the viewer.
  const double yaw = 0.45, pitch = 0.5;
  // A turn about y by `yaw`, then about x by `pitch`.
  const Vec a{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y, -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
  return {a.x, a.y * std::cos(pitch) - a.z * std::sin(pitch), a.y * std::sin(pitch) + a.z * std::cos(pitch)};
}

}  // namespace

std::vector<IconFace> StarFaces() {
  struct Placed {
    Triangle t;
    double depth;
    double light;
  };
  const Vec light = Unit({-0.5, 0.7, 0.9});
  std::vector<Placed> visible;
  double extent = 0;
  for (const Triangle& face : SpikeFaces()) {
    Triangle t{{Rotate(face.p[0]), Rotate(face.p[1]), Rotate(face.p[2])}};
    Vec normal = Unit(Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
    const Vec mid = (1.0 / 3.0) * (t.p[0] + t.p[1] + t.p[2]);
    // The cross product's sign depends on corner order, so the normal is turned to point the same
    // way as the centroid from the origin.
    if (Dot(normal, mid) < 0) normal = -1.0 * normal;  // outward
    if (normal.z <= 0) continue;                     // facing away from the viewer (+z)
    // `extent` is the largest |x| or |y| over the visible corners. With scale 31 / extent,
    // coordinates span 32 - 31 = 1 to 32 + 31 = 63.
    for (const Vec& p : t.p) extent = std::max(extent, std::max(std::abs(p.x), std::abs(p.y)));
    visible.push_back({t, mid.z, std::max(0.0, Dot(normal, light))});
  }
  // Painter's order: a smaller centroid z lies farther away and is drawn first, so nearer faces
  // cover it.
  std::sort(visible.begin(), visible.end(), [](const Placed& a, const Placed& b) { return a.depth < b.depth; });
  const double scale = 31.0 / extent;
  std::vector<IconFace> faces;
  for (const Placed& f : visible) {
    QPolygonF outline;
    // The sign of y is flipped because image y grows downward.
    for (const Vec& p : f.t.p) outline << QPointF(32.0 + scale * p.x, 32.0 - scale * p.y);
    // k runs from 0.45 to 1. At full light the colour is red 1, green 0.55, blue 0.08; with no
    // light it is red 0.5, green about 0.25, blue 0.036.
    const double k = 0.45 + 0.55 * f.light;  // ambient plus diffuse
    faces.push_back({outline, QColor::fromRgbF(float(std::min(1.0, 1.0 * k + 0.05)), float(0.55 * k), float(0.08 * k))});
  }
  return faces;
}

namespace {

QImage PaintStar(const std::vector<IconFace>& faces, int size) {
  // What a raster QPixmap filled transparent holds: the same pixels as painting into one.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The faces are in 64-unit coordinates, so a 16-pixel image scales by 0.25.
  painter.scale(size / 64.0, size / 64.0);
  for (const IconFace& face : faces) {
    // The outline is the fill darkened; its 0.5-unit width scales with the image.
    painter.setPen(QPen(face.Fill.darker(140), 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(face.Fill);
    painter.drawPolygon(face.Outline);
  }
  painter.end();
  return image;
}

}  // namespace

QImage StarImage(int size) { return PaintStar(StarFaces(), size); }

QPixmap StarPixmap(int size) { return QPixmap::fromImage(StarImage(size)); }

QIcon StarIcon() {
  // The faces are worked out once for all sizes.
  const std::vector<IconFace> faces = StarFaces();
  QIcon icon;
  // Each size is added as its own pixmap, so the icon can pick an exact match.
  for (int size : kStarIconSizes) icon.addPixmap(QPixmap::fromImage(PaintStar(faces, size)));
  return icon;
}

QString StarSvg() {
  QString text;
  QTextStream out(&text);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- gon65537: a small stellated dodecahedron, generated by gon65537-icon-svg -->\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
      << "<g stroke-width=\"0.5\" stroke-linejoin=\"round\">\n";
  for (const IconFace& face : StarFaces()) {
    out << "<polygon points=\"";
    for (qsizetype i = 0; i < face.Outline.size(); ++i) {
      if (i > 0) out << ' ';
      out << QString::number(face.Outline[i].x(), 'f', 2) << ',' << QString::number(face.Outline[i].y(), 'f', 2);
    }
    // name() writes the colour as #rrggbb, the same fill and darker stroke the pixmaps use.
    out << "\" fill=\"" << face.Fill.name() << "\" stroke=\"" << face.Fill.darker(140).name() << "\"/>\n";
  }
  out << "</g>\n</svg>\n";
  return text;
}

}  // namespace gon
