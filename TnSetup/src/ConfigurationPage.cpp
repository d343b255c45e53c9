// The Configuration page of the setup form.
#include "ConfigurationSheet.h"
#include "ControlForm.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

constexpr const char* kUnreachable = "Unable to access configuration information";

}  // namespace

void TSpControllerForm::FillConfigurationSheet() {
  // Created on first need and then kept. The pointer, not the returned status, decides what
  // follows, so a failed creation is tried again at the next fill.
  if (!configurator_)
    CoCreateInstance(CLSID_SpectrometerConfigurator, nullptr, CLSCTX_INPROC_SERVER, ISpectrometerConfigurator::iid,
                     configurator_.outVoid());
  if (!configurator_) {
    ui::msgBox(kUnreachable, ui::vbOKOnly | ui::vbExclamation, "Spectrometer Setup");
    return;
  }
  configurationModified_ = false;
  commitButton_->setEnabled(false);
  // The qualifier is needed because the member of the same name hides the free function.
  setup::FillConfigurationSheet(configBook_, *configurator_);
}

bool TSpControllerForm::CommitConfigurationSheet() {
  if (!configurator_) {
    ui::msgBox(kUnreachable, ui::vbOKOnly, "Spectrometer Setup");
    return false;
  }
  // Anything but OK returns false, and the caller then leaves the operator's edits in the sheet.
  if (ui::msgBox("Write changes to registry and update spectrometer?", ui::vbOKCancel | ui::vbQuestion,
                 "Spectrometer Setup") != ui::vbOK)
    return false;
  setup::CommitConfigurationSheet(configBook_, *configurator_);
  // Without a connected spectrometer just the registry part of the commit takes place.
  if (spectrometer_) HRCHECK(spectrometer_->InitializeSpectrometer(VARIANT_TRUE));
  return true;
}

void TSpControllerForm::BtnCfgRefreshClick() { FillConfigurationSheet(); }

void TSpControllerForm::BtnCfgCommitClick() {
  // Refilling after a commit shows what the registry now holds and disables the Commit button
  // again.
  if (CommitConfigurationSheet()) FillConfigurationSheet();
}

void TSpControllerForm::SheetCfgEndEdit() {
  configurationModified_ = true;
  commitButton_->setEnabled(true);
}

}  // namespace setup
