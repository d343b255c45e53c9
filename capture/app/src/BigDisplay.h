#pragma once
// "Status Display": the progress of a running acquisition in very large letters, written by the
// run engine and the manual control panel while it is loaded. Esc and F2 close it; closing clears
// the main window's check of "mnuBigDisp".
#include <QPlainTextEdit>
#include <functional>

#include "ui/Form.h"
#include "ui/KeyPreview.h"

namespace vorncap {

class BigDisplay final : public ui::Form {
 public:
  // `closed` runs when the display is unloaded.
  explicit BigDisplay(std::function<void()> closed);

  QPlainTextEdit* stat1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void formUnload() override;

 private:
  std::function<void()> closed_;
  ui::KeyPreview keys_;
};

}  // namespace vorncap
