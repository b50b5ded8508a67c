// The icon: the checked-in SVG is what the window paints, and the picture is an orange star
// on a transparent ground.
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "star_icon.hpp"

class IconTest : public QObject {
  Q_OBJECT
 private slots:
  void CheckedInSvgMatchesPaintedGeometry() {
    QFile file(QStringLiteral(GON_SOURCE_DIR "/app/gon65537.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), gon::StarSvg());
  }

  // The tool that writes the SVG writes it whole, and a write that fails (a full disk) is a
  // failure with the system's reason, not a cut icon and success.
  void IconToolWritesAllOrFails() {
    QProcess tool;
    tool.start(QStringLiteral(GON_ICON_SVG_PATH), {});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), gon::StarSvg());

    QProcess full;
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(QStringLiteral(GON_ICON_SVG_PATH), {});
    QVERIFY(full.waitForFinished(30000));
    QCOMPARE(full.exitStatus(), QProcess::NormalExit);
    QCOMPARE(full.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(full.readAllStandardError()),
             QStringLiteral("gon65537-icon-svg: cannot write the icon: No space left on device\n"));
  }

  // The icon the program shows, painted by the build, is the star painted now, in every size.
  void ApplicationIconIsThePaintedStar() {
    const QIcon icon = gon::ApplicationIcon();
    QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(gon::kStarIconSizes)));
    for (const int size : gon::kStarIconSizes) {
      const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QCOMPARE(shown.size(), QSize(size, size));
      QVERIFY2(shown == gon::StarImage(size), qPrintable(QStringLiteral("size %1").arg(size)));
    }
  }

  void OrangeStarOnTransparentGround() {
    const QImage image = gon::StarPixmap(64).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(64, 64));
    for (QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
      QCOMPARE(qAlpha(image.pixel(corner)), 0);
    int opaque = 0, orange = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        if (c.alpha() < 255) continue;
        ++opaque;
        if (c.hue() >= 15 && c.hue() <= 45 && c.saturation() > 150) ++orange;
      }
    QVERIFY2(opaque > 64 * 64 / 5, "the star fills a fair part of the icon");
    QVERIFY2(opaque < 64 * 64 * 4 / 5, "the star leaves transparent gaps between its points");
    QVERIFY(orange * 10 > opaque * 9);
    QVERIFY(gon::StarFaces().size() >= 20);
  }
};

QTEST_MAIN(IconTest)
#include "icon_test.moc"
