/*
 * Lets a run show and close its notices through one object, passing the calls on to the waiting
 * and motor-limit dialogs.
 */
#include "vorndialogs/RunNoticeForms.h"

#include "ui/Events.h"
#include "ui/Forms.h"
#include "vorndialogs/frmMotorLimit.h"
#include "vorndialogs/frmWaitRes.h"

namespace vorndialogs {

void RunNoticeForms::showWaiting() { frmWaitRes::showOwned(); }

void RunNoticeForms::showMoving() {
  frmWaitRes::showOwned();
  // showOwned must come first: it loads the form that find looks up here.
  auto& notice = static_cast<frmWaitRes&>(*ui::forms().find("frmWaitRes"));
  notice.Label1->setText("Moving to next position");
  notice.move(10000, 5350);
  notice.resize(5200, 3400);
  // Lets the new text and position be drawn before the caller goes on.
  ui::doEvents();
}

bool RunNoticeForms::waitingShown() const { return frmWaitRes::loaded(); }

void RunNoticeForms::closeWaiting() { frmWaitRes::unload(); }

void RunNoticeForms::showLimitReport(const std::string& text) {
  ShowMotorLimit(text, true, ui::forms().find("MoldedMain"));
}

}  // namespace vorndialogs
