#pragma once
// Where the prints of a program go, one service for all of them. "Print..." shows the print
// dialog, which offers the printers and a PDF file the user names; its choice is kept for the
// prints after it. A print without dialog goes where the last choice sent one, else to the
// default printer, and on a machine without printers to a PDF file asked for once.
#include <QPrinter>
#include <QString>
#include <memory>
#include <optional>

#include "ui/DialogService.h"

namespace ui {

class PrintService {
 public:
  // The print dialog; false when it was cancelled, the earlier choice then stays.
  bool setUp();
  // The printer for one print, after the print dialog when asked; null when cancelled.
  std::unique_ptr<QPrinter> printer(bool withDialog, const QString& title);
  // Sends the prints after this one there, as a choice in the dialog would.
  void choose(PrintTarget target) { target_ = std::move(target); }
  const std::optional<PrintTarget>& chosen() const { return target_; }

 private:
  std::optional<PrintTarget> target_;
};

// The service of this process.
PrintService& printService();
// The printer of that choice, at the printer's high resolution.
std::unique_ptr<QPrinter> printerFor(const PrintTarget& target);
bool hasPrinter();

}  // namespace ui
