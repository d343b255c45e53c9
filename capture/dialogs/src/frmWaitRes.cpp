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

void defineWaitForm() {
  ui::forms().define("frmWaitRes", [] { return new frmWaitRes; });
}

}  // namespace vorndialogs
