/*
 * Turns a chart into SVG, PNG, clipboard data, a vector picture or a printed page, and each route
 * ends in Chart::draw() on a QtCanvas. Files and the clipboard get there through painting(), which
 * wraps drawChart() for whoever supplies the painter. Print and the vector picture make their own
 * canvas with a number of units an inch, so that fonts and pens scale with the layout. The preview
 * reuses printChart().
 */
#include "chart/Outputs.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "chart/PictureWriter.h"
#include "chart/QtCanvas.h"
#include "ui/Clipboard.h"
#include "ui/VectorPicture.h"

namespace chart {

namespace {

constexpr double kTwipsPerPixel = 15;
// 1440 / 15 gives the page layout 96 units an inch.
constexpr double kTwipsPerInch = 1440;

// Draws the whole chart at `size` into whatever the painter paints on.
std::function<void(QPainter&)> painting(Chart& chart, QSize size, const DrawOptions& options) {
  // The chart is held by reference, the size and options by value: the function must not outlive
  // the chart.
  return
      [&chart, size, options](QPainter& painter) { drawChart(chart, painter, QRectF(QPointF(0, 0), size), options); };
}

}  // namespace

void drawChart(Chart& chart, QPainter& painter, const QRectF& target, const DrawOptions& options) {
  painter.save();
  painter.translate(target.topLeft());
  QtCanvas canvas(painter);
  chart.draw(canvas, RectF{0, 0, target.width(), target.height()}, options);
  painter.restore();
}

QByteArray chartSvg(Chart& chart, QSize size, const DrawOptions& options) {
  return ui::clipboard::svgBytes(size, painting(chart, size, options));
}

QByteArray chartPicture(Chart& chart, QSize size, const DrawOptions& options) {
  return ui::recordPicture(size, [&](QPainter& painter) {
    QtCanvas canvas(painter, ui::kPictureUnitsPerInch);
    chart.draw(canvas, RectF{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())}, options);
  });
}

namespace {

bool saveBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // QSaveFile writes beside the target and replaces it only at commit(), so a failure on the way
  // leaves an existing file as it was. Empty bytes return false before anything is opened.
  return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool savePicture(Chart& chart, const std::string& path, PictureKind kind, int width, int height) {
  const QSize size(width, height);
  const QString file = QString::fromStdString(path);
  if (kind == PictureKind::Png) return saveBytes(file, ui::clipboard::pngBytes(size, painting(chart, size, {})));
  // The SVG drawing gets a white background here; the PNG above takes the default options.
  return saveBytes(file, chartSvg(chart, size, {.background = Colour{0xFFFFFF}}));
}

// Set when the layer is loaded: the automation face's Export draws through it.
[[maybe_unused]] const bool pictureWriterSet = (setPictureWriter(&savePicture), true);

}  // namespace

// The case of the extension does not matter: "a.PNG" gives a PNG, and a name without an extension
// an SVG drawing.
bool saveChartPicture(Chart& chart, const QString& path, QSize size, const DrawOptions& options) {
  const bool png = QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
  return saveBytes(
      path, png ? ui::clipboard::pngBytes(size, painting(chart, size, options)) : chartSvg(chart, size, options));
}

void copyChart(Chart& chart, QSize size, const DrawOptions& options) {
  ui::clipboard::setPicture(size, painting(chart, size, options));
}

// Laid out at screen size on the page, a screen pixel a 96th of an inch (about 0.26 mm), so
// pens and fonts keep their proportions; drawn as vectors and text, not as a picture.
void printChart(Chart& chart, ui::PrintJob& job, QSize size, const DrawOptions& options) {
  const QRectF page = job.printableArea();
  const QSizeF twips(size.width() * kTwipsPerPixel, size.height() * kTwipsPerPixel);
  // The smaller ratio keeps both sides on the page. 1200 x 800 pixels are 18000 x 12000 twips; on
  // an area of 10800 x 15120 the ratios are 0.6 and 1.26, so the chart takes 10800 x 7200 and is
  // laid out at 720 x 480. `size` thus decides only the aspect, not the layout's size.
  const double scale = std::min(page.width() / twips.width(), page.height() / twips.height());
  const QRectF area(page.topLeft(), twips * scale);
  const QSizeF layout = area.size() / kTwipsPerPixel;
  job.drawScaled(area, layout, [&](QPainter& painter) {
    QtCanvas canvas(painter, kTwipsPerInch / kTwipsPerPixel);
    chart.draw(canvas, RectF{0, 0, layout.width(), layout.height()}, options);
  });
}

void previewChart(Chart& chart, const QString& title, QSize size, const DrawOptions& options) {
  // The function holds references to this call's arguments, so it may run only while the call
  // lasts.
  ui::PrintPreview preview(title, [&](ui::PrintJob& job) { printChart(chart, job, size, options); });
  ui::showModal(preview);
}

}  // namespace chart
