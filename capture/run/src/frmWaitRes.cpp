/*
 * Shows one waiting notice, held by the forms registry under kName, so loaded and unload find it
 * by that name.
 */
#include "vornrun/frmWaitRes.h"

#include "ui/Forms.h"

namespace vornrun {
namespace {

constexpr const char* kName = "frmWaitRes";

}  // namespace

frmWaitRes::frmWaitRes() : ui::Form(kName) {
  setWindowTitle("Waiting...");
  Label1 = new QLabel("Waiting for settle time.", this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label1->setGeometry(8, 8, 290, 160);
  resize(310, 180);
}

void frmWaitRes::showOwned() {
  // Defined only while no such form is loaded; a loaded one is used again.
  if (!ui::forms().isLoaded(kName)) ui::forms().define(kName, [] { return new frmWaitRes; });
  ui::forms().load(kName).show(false, ui::forms().find("MoldedMain"));
}

bool frmWaitRes::loaded() { return ui::forms().isLoaded(kName); }

void frmWaitRes::unload() { ui::forms().unload(kName); }

}  // namespace vornrun
