#pragma once
// Where the prints of a program go, one service for all of them. "Print..." shows the print
// dialog, which offers the printers and a PDF file the user names; its choice is kept for the
// prints after it. A print without dialog goes to the printer last chosen, else to the default
// printer; one that writes a file (the last choice was a file, or the machine has no printer)
// asks for the file each time, starting at the last one, and replaces a file only when the user
// says so. The print right after a choice goes where it was chosen without asking again.
#include <QPrinter>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "ui/DialogService.h"

namespace ui {

class PrintService {
 public:
  // The print dialog; false when it was cancelled, the earlier choice then stays.
  bool setUp();
  // The printer for one print, after the print dialog when asked; null when cancelled.
  std::unique_ptr<QPrinter> printer(bool withDialog, const QString& title);
  // Sends the next print there, as a choice in the dialog would.
  void choose(PrintTarget target) {
    target_ = std::move(target);
    justChosen_ = true;
  }
  const std::optional<PrintTarget>& chosen() const { return target_; }

 private:
  // The PDF file a print goes to, asked for; none when cancelled.
  std::optional<std::string> askForFile(const QString& title) const;

  std::optional<PrintTarget> target_;
  bool justChosen_ = false;
};

// The service of this process.
PrintService& printService();
// The printer of that choice, at the printer's high resolution.
std::unique_ptr<QPrinter> printerFor(const PrintTarget& target);
bool hasPrinter();

}  // namespace ui
