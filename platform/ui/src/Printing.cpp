/*
 * Runs print jobs that are written in twips and drawn in device pixels. PrintJob converts the
 * units and paints through a PrintDevice, which is either a real printer or a recorder that notes
 * what was drawn and where. PrintPreview runs the same print function for the pages on the screen
 * and for the final printout, which goes through the print service. A job needs begin before it
 * draws and end or abort after it.
 */
#include "ui/Printing.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainterPath>
#include <QEventLoop>
#include <QTextItem>
#include <stdexcept>

#include "ui/PrintService.h"
#include "ui/SlotGuard.h"

namespace ui {
namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kMmPerInch = 25.4;

// Claiming all features makes QPainter pass its calls on instead of emulating them, so the
// transform arrives as state and has to be applied here.
class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(RecordingPrintDevice& device) : QPaintEngine(AllFeatures), device_(device) {}

  bool begin(QPaintDevice*) override {
    device_.record({"begin", {}, device_.title()});
    return true;
  }
  bool end() override {
    device_.record({"end", {}, {}});
    return true;
  }
  // The transform alone is followed; pen, brush, font and clip changes leave no trace in the
  // records.
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & DirtyTransform) transform_ = state.transform();
  }
  Type type() const override { return User; }

  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add("picture", r); }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    add("picture", r);
  }
  // The point lies on the baseline, so the box starts one ascent higher: y 100 with ascent 12 and
  // descent 3 gives top 88 and height 15.
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    add("text", QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()), item.text());
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) add("line", QRectF(lines[i].p1(), lines[i].p2()));
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) add("rect", rects[i]);
  }
  void drawPath(const QPainterPath& path) override { add("path", path.boundingRect()); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    add("path", QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
  }

 private:
  // Records are in device coordinates; under a rotation the rectangle is the bounding box of the
  // turned one.
  void add(const char* kind, const QRectF& rect, const QString& text = {}) {
    device_.record({kind, transform_.mapRect(rect), text});
  }

  RecordingPrintDevice& device_;
  QTransform transform_;
};

}  // namespace

// Reroutes the preview's Print action. The action is found by its text, looked up in the dialog's
// own translation so that it matches in other languages too. Its existing connections are cut
// first, or the dialog's own printing would run as well.
void printThroughService(QPrintPreviewDialog& preview, std::function<void(QPrinter&)> print) {
  for (QAction* action : preview.findChildren<QAction*>()) {
    if (action->text() != QPrintPreviewDialog::tr("Print")) continue;
    QObject::disconnect(action, nullptr, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, &preview, guarded([&preview, print] {
                       const std::unique_ptr<QPrinter> printer = printService().printer(false, preview.windowTitle());
                       // The user cancelled the choice of a file, so the preview stays open.
                       if (!printer) return;
                       printer->setDocName(preview.windowTitle());
                       print(*printer);
                       preview.accept();
                     }));
  }
}

QSizeF PrinterDevice::paperMm() const { return printer_.pageLayout().fullRect(QPageLayout::Millimeter).size(); }

// A painter on the printer starts at the top left of the page's paint rectangle, inside its margins.
QRectF PrinterDevice::printableArea() const {
  return QRectF(QPointF(0, 0), printer_.pageLayout().paintRectPixels(printer_.resolution()).size());
}

// The engine gets a reference to a device still under construction, which is fine as long as its
// constructor only stores it.
RecordingPrintDevice::RecordingPrintDevice(QSizeF paperMm, double dpiX, double dpiY)
    : paperMm_(paperMm), dpiX_(dpiX), dpiY_(dpiY), engine_(std::make_unique<RecordingEngine>(*this)) {}

RecordingPrintDevice::~RecordingPrintDevice() = default;

// The whole sheet counts as printable, without margins: 254 mm at 100 dpi is 1000 pixels.
QRectF RecordingPrintDevice::printableArea() const {
  return QRectF(0, 0, paperMm_.width() / kMmPerInch * dpiX_, paperMm_.height() / kMmPerInch * dpiY_);
}

QPaintEngine* RecordingPrintDevice::paintEngine() const { return engine_.get(); }

// Qt asks here for the size and resolution it lays text out with. Fractions are cut off: 210 mm at
// 100 dpi is 826.77 pixels and is reported as 826.
int RecordingPrintDevice::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return static_cast<int>(printableArea().width());
    case PdmHeight: return static_cast<int>(printableArea().height());
    case PdmWidthMM: return static_cast<int>(paperMm_.width());
    case PdmHeightMM: return static_cast<int>(paperMm_.height());
    case PdmDpiX:
    case PdmPhysicalDpiX: return static_cast<int>(dpiX_);
    case PdmDpiY:
    case PdmPhysicalDpiY: return static_cast<int>(dpiY_);
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
  }
}

PrintJob::PrintJob(PrintDevice& device) : device_(device) {}

// The title has to be set before the painter begins, because the recording engine reads it from
// the device at that moment.
void PrintJob::begin(const QString& title) {
  device_.setTitle(title);
  if (!painter_.begin(&device_.paintDevice())) throw std::runtime_error("the print job could not start");
}

void PrintJob::newPage() { device_.newPage(); }

void PrintJob::end() { painter_.end(); }

// The device hears of the abort while the painter is still active, since ending the painter is
// what completes a normal job.
void PrintJob::abort() {
  device_.abort();
  painter_.end();
}

QRectF PrintJob::printableArea() const {
  const QRectF pixels = device_.printableArea();
  return QRectF(toTwips(pixels.topLeft()), toTwips(pixels.bottomRight()));
}

QStringList PrintJob::fonts() { return QFontDatabase::families(); }

// Measured against the print device, so the extent fits what drawText puts on paper; the height is
// ascent plus descent, without the gap between lines.
QSizeF PrintJob::textExtent(const QString& text, const QFont& font) const {
  const QFontMetricsF metrics(font, &device_.paintDevice());
  const QPointF extent = toTwips(QPointF(metrics.horizontalAdvance(text), metrics.height()));
  return QSizeF(extent.x(), extent.y());
}

// The given point is the top left corner of the text, while QPainter expects the baseline, hence
// the added ascent.
void PrintJob::drawText(QPointF at, const QString& text, const QFont& font) {
  painter_.setFont(font);
  const QFontMetricsF metrics(font, &device_.paintDevice());
  painter_.drawText(toDevice(at) + QPointF(0, metrics.ascent()), text);
}

void PrintJob::drawPicture(const QImage& picture, const QRectF& area) { painter_.drawImage(toDevice(area), picture); }

// The callback draws in layout units from 0, 0 and is stretched to fill the area: a target 2000
// pixels wide with a layout 500 wide scales by 4. The axes scale independently, and neither layout
// side may be zero.
void PrintJob::drawScaled(const QRectF& area, QSizeF layout, const std::function<void(QPainter&)>& paint) {
  const QRectF target = toDevice(area);
  painter_.save();
  painter_.translate(target.topLeft());
  painter_.scale(target.width() / layout.width(), target.height() / layout.height());
  paint(painter_);
  painter_.restore();
}

// At 600 dpi, 720 twips become 300 pixels; each axis uses its own resolution.
QPointF PrintJob::toDevice(QPointF twips) const {
  return QPointF(twips.x() * resolutionX() / kTwipsPerInch, twips.y() * resolutionY() / kTwipsPerInch);
}

QPointF PrintJob::toTwips(QPointF pixels) const {
  return QPointF(pixels.x() * kTwipsPerInch / resolutionX(), pixels.y() * kTwipsPerInch / resolutionY());
}

QRectF PrintJob::toDevice(const QRectF& twips) const {
  return QRectF(toDevice(twips.topLeft()), toDevice(twips.bottomRight()));
}

// Each repaint of the preview and the final printout get a fresh device and job, so nothing
// carries over between runs except what the print function itself captured.
PrintPreview::PrintPreview(const QString& title, std::function<void(PrintJob&)> print)
    : PrintPreview(title, [print = std::move(print)](QPrinter& printer) {
        PrinterDevice device(printer);
        PrintJob job(device);
        job.begin(printer.docName());
        print(job);
        job.end();
      }) {}

// The dialog works on printer_ by pointer, so the printer must be constructed before it and
// outlive it.
PrintPreview::PrintPreview(const QString& title, std::function<void(QPrinter&)> printOn)
    : printer_(QPrinter::HighResolution), dialog_(&printer_) {
  dialog_.setWindowTitle(title);
  QObject::connect(&dialog_, &QPrintPreviewDialog::paintRequested, [printOn](QPrinter* printer) { printOn(*printer); });
  printThroughService(dialog_, printOn);
}

// The dialog opens without blocking, and the local loop waits for it to finish. The callback is
// queued, so it runs once the loop is turning.
void PrintPreview::runModal(const std::function<void()>& onShown) {
  QEventLoop loop;
  QObject::connect(&dialog_, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog_.open();
  if (onShown) QMetaObject::invokeMethod(&loop, onShown, Qt::QueuedConnection);
  // A dialog that has already closed sent its quit before the loop started, and exec would then
  // wait forever.
  if (dialog_.isVisible()) loop.exec();
}

}  // namespace ui
