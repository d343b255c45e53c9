/*
 * Sends a chart to pictures, SVG, files, the clipboard, the printer and a print preview. Each way
 * ends in drawChart(), which moves the painter to the target's corner and draws the chart from (0,
 * 0). Printing goes through a picture, and the preview calls the same print routine for its pages.
 */
#include "chart/Outputs.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>

#include "chart/QtCanvas.h"
#include "ui/Clipboard.h"

namespace chart {

namespace {

constexpr double kTwipsPerPixel = 15;
constexpr double kTwipsPerInch = 1440;

}  // namespace

void drawChart(Chart& chart, QPainter& painter, const QRectF& target, const DrawOptions& options) {
  painter.save();
  painter.translate(target.topLeft());
  QtCanvas canvas(painter);
  chart.draw(canvas, RectF{0, 0, target.width(), target.height()}, options);
  painter.restore();
}

QImage chartImage(Chart& chart, QSize size, const DrawOptions& options) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is filled before anything is drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  drawChart(chart, painter, QRectF(QPointF(0, 0), size), options);
  return image;
}

QByteArray chartSvg(Chart& chart, QSize size, const DrawOptions& options) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  QPainter painter(&generator);
  drawChart(chart, painter, QRectF(QPointF(0, 0), size), options);
  // Finishes the SVG document; the bytes are copied for the return before the painter's destructor
  // would do so.
  painter.end();
  return bytes;
}

bool saveChartPicture(Chart& chart, const QString& path, QSize size, const DrawOptions& options) {
  const bool png = QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
  QByteArray bytes;
  if (png) {
    QBuffer buffer(&bytes);
    if (!chartImage(chart, size, options).save(&buffer, "PNG")) return false;
  } else {
    bytes = chartSvg(chart, size, options);
  }
  QSaveFile file(path);
  // QSaveFile replaces the old file only on commit, so a failed or short write leaves it as it
  // was.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void copyChart(Chart& chart, QSize size, const DrawOptions& options) {
  ui::clipboard::setPicture(
      size, [&](QPainter& painter) { drawChart(chart, painter, QRectF(QPointF(0, 0), size), options); });
}

void printChart(Chart& chart, ui::PrintJob& job, QSize size, const DrawOptions& options) {
  const QRectF page = job.printableArea();
  const QSizeF twips(size.width() * kTwipsPerPixel, size.height() * kTwipsPerPixel);
  // The smaller ratio keeps the proportions. A chart of 600 by 400 pixels is 9000 by 6000 twips;
  // on a page of 10800 by 14400 the scale is 1.2.
  const double scale = std::min(page.width() / twips.width(), page.height() / twips.height());
  const QRectF area(page.topLeft(), twips * scale);
  // Drawn at the finer of the two resolutions, the picture is stretched to the page per axis.
  const double dpi = std::max(job.resolutionX(), job.resolutionY());
  // Continuing that example at 300 dots per inch, 10800 by 7200 twips become 2250 by 1500 pixels.
  const QSize pixels((area.size() * dpi / kTwipsPerInch).toSize());
  QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  {
    // The painter must end before the picture is handed to the job.
    QPainter painter(&picture);
    // Scaling by 300 / 96 = 3.125 lets the chart lay itself out for 720 by 480 units, so fonts and
    // lines keep their printed size.
    const double zoom = dpi / 96;
    painter.scale(zoom, zoom);
    drawChart(chart, painter, QRectF(0, 0, pixels.width() / zoom, pixels.height() / zoom), options);
  }
  job.drawPicture(picture, area);
}

void previewChart(Chart& chart, const QString& title, QSize size, const DrawOptions& options) {
  ui::PrintPreview preview(title, [&](ui::PrintJob& job) { printChart(chart, job, size, options); });
  ui::showModal(preview);
}

}  // namespace chart
