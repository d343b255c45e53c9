#pragma once
// The dialog "Locate Scofield Table" as the table search sees it.
#include <memory>
#include <string>

#include "ui/DialogService.h"

class ScofileSearchDialog {
 public:
  virtual ~ScofileSearchDialog() = default;
  // What the dialog service shows.
  virtual ui::ModalDialog& modal() = 0;
  virtual void setFileName(const std::string& path) = 0;
  virtual std::string fileName() const = 0;
  virtual bool hideNextTime() const = 0;
  // Closed through "Load table" (else "Cancel" or the close box).
  virtual bool loadChosen() const = 0;
};

// The form when the process has a widget application, else a dialog that is never seen
// and closes as cancelled.
std::unique_ptr<ScofileSearchDialog> makeScofileSearchDialog();
