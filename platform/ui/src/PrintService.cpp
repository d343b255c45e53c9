#include "ui/PrintService.h"

#include <QPrinterInfo>

#include "fs/MachineRoot.h"

namespace ui {

bool PrintService::setUp() {
  std::optional<PrintTarget> answer = dialogs().setUpPrinter();
  if (!answer) return false;
  target_ = std::move(answer);
  return true;
}

std::unique_ptr<QPrinter> PrintService::printer(bool withDialog, const QString& title) {
  if (withDialog && !setUp()) return nullptr;
  if (!target_ && !hasPrinter()) {
    const QString name = (title.isEmpty() ? QString("Print") : title) + ".pdf";
    std::optional<std::string> file = dialogs().saveFile({"Print to PDF file", "PDF files (*.pdf)|*.pdf", "pdf",
                                                          fs::dataFolder().string(), name.toStdString(), false, true});
    if (!file) return nullptr;
    target_ = PrintTarget{{}, *file};
  }
  return printerFor(target_.value_or(PrintTarget{}));
}

PrintService& printService() {
  static PrintService service;
  return service;
}

std::unique_ptr<QPrinter> printerFor(const PrintTarget& target) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!target.pdfFile.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(target.pdfFile));
  } else if (!target.printer.empty()) {
    printer->setPrinterName(QString::fromStdString(target.printer));
  }
  return printer;
}

bool hasPrinter() { return !QPrinterInfo::availablePrinters().isEmpty(); }

}  // namespace ui
