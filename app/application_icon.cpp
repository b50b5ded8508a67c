// The program's icon from the pixels the build painted (write_star_icon): the same pictures as
// StarIcon(), without a millisecond of painting them at every start.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <cstdint>

#include "star_icon.hpp"

namespace gon {

#ifdef GON_STAR_ICON_WRITTEN
namespace {

constexpr std::uint32_t kPixels[] = {
#include "star_icon_pixels.inc"
};

constexpr std::size_t PixelCount() {
  std::size_t count = 0;
  for (const int size : kStarIconSizes) count += static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  return count;
}
static_assert(std::size(kPixels) == PixelCount(), "one word for each pixel of every size");

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  std::size_t at = 0;
  for (const int size : kStarIconSizes) {
    // Read in place: the image does not own the words, the pixmap takes its own copy.
    const QImage image(reinterpret_cast<const uchar*>(kPixels + at), size, size,
                       static_cast<qsizetype>(size) * 4, QImage::Format_ARGB32_Premultiplied);
    icon.addPixmap(QPixmap::fromImage(image));
    at += static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  }
  return icon;
}
#else
// A build that cannot run its own tools paints the star at start.
QIcon ApplicationIcon() { return StarIcon(); }
#endif

}  // namespace gon
