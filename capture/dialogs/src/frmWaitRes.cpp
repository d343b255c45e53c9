/*
 * Keeps a modeless notice on screen during a settle time. The static methods reach the form by its
 * registered name, so callers hold no pointer, and showOwned() defines it first when it is not
 * loaded.
 */
#include "vorndialogs/frmWaitRes.h"

#include "Controls.h"
#include "ui/Forms.h"

namespace vorndialogs {

frmWaitRes::frmWaitRes() : ui::Form("frmWaitRes") {
  using namespace controls;
  setWindowTitle("Waiting...");
  resize(4680, 2070);
  Label1 = label(this, "Label1", "Waiting for settle time.", {12, 8, 279, 100});
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void frmWaitRes::showOwned() {
  if (!loaded()) defineWaitForm();
  ui::Form& notice = ui::forms().load("frmWaitRes");
  QWidget* owner = ui::forms().find("MoldedMain");
  notice.show(false, owner);
  // An owner centred at (500, 400) and a 300 by 140 notice give (500 - 149, 400 - 69) = (351,
  // 331).
  if (owner) notice.QWidget::move(owner->geometry().center() - notice.rect().center());
}

bool frmWaitRes::loaded() { return ui::forms().isLoaded("frmWaitRes"); }

void frmWaitRes::unload() { ui::forms().unload("frmWaitRes"); }

void defineWaitForm() {
  ui::forms().define("frmWaitRes", [] { return new frmWaitRes; });
}

}  // namespace vorndialogs
