#pragma once
// Print jobs in twips on a printer, a PDF file where no printer is set up, or a recording
// device for tests. Resolution is per axis, as printers have it.
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ui/DialogService.h"

namespace ui {

// What a job prints on.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual QPaintDevice& paintDevice() = 0;
  virtual void setTitle(const QString& title) = 0;
  virtual void newPage() = 0;
  virtual void abort() = 0;
  virtual QSizeF paperMm() const = 0;
  // In device pixels, as a painter on the device draws: the page inside its margins.
  virtual QRectF printableArea() const = 0;
};

// The preview's Print button prints through the print service, where the last print choice
// sends it, instead of showing a print dialog of its own.
void printThroughService(QPrintPreviewDialog& preview, std::function<void(QPrinter&)> print);

class PrinterDevice : public PrintDevice {
 public:
  explicit PrinterDevice(QPrinter& printer) : printer_(printer) {}

  QPaintDevice& paintDevice() override { return printer_; }
  void setTitle(const QString& title) override { printer_.setDocName(title); }
  void newPage() override { printer_.newPage(); }
  void abort() override { printer_.abort(); }
  QSizeF paperMm() const override;
  QRectF printableArea() const override;

 private:
  QPrinter& printer_;
};

struct PrintRecord {
  QString kind;  // "begin", "page", "end", "abort", "text", "picture", "line", "rect", "path"
  QRectF rect;   // device pixels
  QString text;  // the text drawn, or the title of "begin"
};

// Keeps what is printed on it, on a page of the given size and resolution.
class RecordingPrintDevice : public PrintDevice, public QPaintDevice {
 public:
  RecordingPrintDevice(QSizeF paperMm, double dpiX, double dpiY);
  ~RecordingPrintDevice() override;

  const std::vector<PrintRecord>& records() const { return records_; }
  void record(PrintRecord record) { records_.push_back(std::move(record)); }
  const QString& title() const { return title_; }

  QPaintDevice& paintDevice() override { return *this; }
  void setTitle(const QString& title) override { title_ = title; }
  void newPage() override { record({"page", {}, {}}); }
  void abort() override { record({"abort", {}, {}}); }
  QSizeF paperMm() const override { return paperMm_; }
  QRectF printableArea() const override;
  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSizeF paperMm_;
  double dpiX_;
  double dpiY_;
  QString title_;
  std::vector<PrintRecord> records_;
  std::unique_ptr<QPaintEngine> engine_;
};

class PrintJob {
 public:
  explicit PrintJob(PrintDevice& device);

  void begin(const QString& title);
  void newPage();
  void end();
  void abort();
  bool active() const { return painter_.isActive(); }

  double resolutionX() const { return device_.paintDevice().logicalDpiX(); }
  double resolutionY() const { return device_.paintDevice().logicalDpiY(); }
  QSizeF paperMm() const { return device_.paperMm(); }
  QRectF printableArea() const;
  static QStringList fonts();
  QSizeF textExtent(const QString& text, const QFont& font) const;
  // Positions and sizes below are in twips.
  void drawText(QPointF at, const QString& text, const QFont& font);
  void drawPicture(const QImage& picture, const QRectF& area);
  // What `paint` draws on a layout of `layout` units, stretched per axis onto `area`: as
  // vector output, text as text, pens as wide as the scale makes them.
  void drawScaled(const QRectF& area, QSizeF layout, const std::function<void(QPainter&)>& paint);
  QPointF toDevice(QPointF twips) const;
  QRectF toDevice(const QRectF& twips) const;
  QPointF toTwips(QPointF pixels) const;

 private:
  PrintDevice& device_;
  QPainter painter_;
};

// The print preview with its title, shown modally through the dialog service; `print`
// prints the pages whenever the preview asks for them, as a job or straight on the printer.
class PrintPreview : public ModalDialog {
 public:
  PrintPreview(const QString& title, std::function<void(PrintJob&)> print);
  PrintPreview(const QString& title, std::function<void(QPrinter&)> printOn);

  std::string name() const override { return dialog_.windowTitle().toStdString(); }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return dialog_.isVisible(); }
  void hide() override { dialog_.reject(); }

 private:
  QPrinter printer_;
  QPrintPreviewDialog dialog_;
};

}  // namespace ui
