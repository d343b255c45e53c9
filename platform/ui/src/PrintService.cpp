/*
 * Turns a choice of printer or PDF file into a configured QPrinter. The choice stays in the one
 * shared service, so later jobs start from it, and a null printer tells the caller that the user
 * cancelled.
 */
#include "ui/PrintService.h"

#include <QPrinterInfo>
#include <filesystem>
#include <utility>

#include "fs/MachineRoot.h"

namespace ui {
namespace {

constexpr const char* kFileTitle = "Print to PDF file";

}  // namespace

bool PrintService::setUp() {
  std::optional<PrintTarget> answer = dialogs().setUpPrinter();
  if (!answer) return false;
  choose(std::move(*answer));
  return true;
}

std::unique_ptr<QPrinter> PrintService::printer(bool withDialog, const QString& title) {
  if (withDialog && !setUp()) return nullptr;
  // Reading the flag also clears it, so it spares one job the question for a file and the next job
  // to a PDF asks again.
  const bool justChosen = std::exchange(justChosen_, false);
  // With no choice made yet, a machine without printers prints to a file.
  const bool toFile = target_ ? !target_->pdfFile.empty() : !hasPrinter();
  if (toFile && !justChosen) {
    std::optional<std::string> file = askForFile(title);
    if (!file) return nullptr;
    target_ = PrintTarget{{}, *file};
  }
  return printerFor(target_.value_or(PrintTarget{}));
}

std::optional<std::string> PrintService::askForFile(const QString& title) const {
  const std::string named = (title.isEmpty() ? QString("Print") : title).toStdString() + ".pdf";
  std::filesystem::path proposed =
      target_ && !target_->pdfFile.empty() ? std::filesystem::path(target_->pdfFile) : fs::dataFolder() / named;
  // Both flags are false, so the replace question is put here; answering No offers the same name
  // again, and cancelling the dialog ends the loop.
  for (;;) {
    std::optional<std::string> file =
        dialogs().saveFile({kFileTitle, "PDF files (*.pdf)|*.pdf", "pdf", proposed.parent_path().string(),
                            proposed.filename().string(), false, false});
    if (!file || !std::filesystem::exists(*file)) return file;
    if (msgBox(*file + " already exists.\nDo you want to replace it?", vbYesNo | vbQuestion | vbDefaultButton2,
               kFileTitle) == vbYes)
      return file;
    proposed = *file;
  }
}

PrintService& printService() {
  static PrintService service;
  return service;
}

// The PDF file wins over the printer name; with both empty, QPrinter keeps its default printer.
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
