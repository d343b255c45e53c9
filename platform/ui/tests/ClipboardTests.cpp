/*
 * Checks that text and a drawn picture put on the clipboard come back, the picture by decoding
 * both its PNG and its SVG form.
 */
#include <QImage>
#include <QSvgRenderer>

#include "uitesting/UiTest.h"
#include "ui/Clipboard.h"

namespace ui {
namespace {

class ClipboardTest : public testing::UiTest {};

TEST_F(ClipboardTest, TextComesBack) {
  clipboard::setText("Au 4f\t84.0");
  EXPECT_EQ(clipboard::text(), "Au 4f\t84.0");
  // Setting text leaves no picture on offer.
  EXPECT_TRUE(clipboard::picture(clipboard::kPngType).isEmpty());
}

TEST_F(ClipboardTest, PictureIsOfferedAsPngAndSvg) {
  clipboard::setPicture(QSize(120, 80), [](QPainter& painter) { painter.fillRect(QRect(0, 0, 60, 80), Qt::red); });

  const QImage png = QImage::fromData(clipboard::picture(clipboard::kPngType), "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(120, 80));
  // The painter fills x = 0 to 59 only, so pixel 10 is red and pixel 100 shows the white ground.
  EXPECT_EQ(png.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(png.pixelColor(100, 10), QColor(Qt::white));

  QSvgRenderer svg(clipboard::picture(clipboard::kSvgType));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.viewBox(), QRect(0, 0, 120, 80));
}

}  // namespace
}  // namespace ui
