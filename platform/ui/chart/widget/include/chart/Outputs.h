#pragma once
// The chart as a picture: PNG and SVG files and clipboard, drawn into any painter, printed
// and previewed. Each output may take a background of its own; the panel stays as it is.
#include <QPainter>
#include <QSize>
#include <QString>

#include "chart/Chart.h"
#include "ui/Printing.h"

namespace chart {

// Draws the whole chart laid out at the size of `target`, in the painter's units.
void drawChart(Chart& chart, QPainter& painter, const QRectF& target, const DrawOptions& options = {});
QByteArray chartSvg(Chart& chart, QSize size, const DrawOptions& options = {});
// The chart laid out at `size` screen pixels as a vector picture (ui/VectorPicture.h) for print:
// its pens and fonts scale with the picture wherever it is played.
QByteArray chartPicture(Chart& chart, QSize size, const DrawOptions& options = {});

// Writes a PNG file for the extension ".png", else an SVG drawing (also for ".wmf").
// False when the file cannot be written.
bool saveChartPicture(Chart& chart, const QString& path, QSize size, const DrawOptions& options = {});
// PNG and SVG at once.
void copyChart(Chart& chart, QSize size, const DrawOptions& options = {});
// Prints a chart of `size` screen pixels as large as fits on the page, keeping its aspect.
void printChart(Chart& chart, ui::PrintJob& job, QSize size, const DrawOptions& options = {});
// The print preview through the dialog service.
void previewChart(Chart& chart, const QString& title, QSize size, const DrawOptions& options = {});

}  // namespace chart
