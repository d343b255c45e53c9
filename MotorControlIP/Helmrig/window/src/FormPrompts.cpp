#include "helmrigwindow/FormPrompts.h"

#include <cstdio>

#include "helmrigwindow/CloseQueryDlg.h"
#include "helmrigwindow/SetupDlgForm.h"
#include "ui/DialogService.h"

namespace helmrig {

void FormPrompts::error(const std::string& message) {
  // The program lives in the notification area: its errors go to its log too.
  std::fprintf(stderr, "%s\n", message.c_str());
  ui::msgBox(message, ui::vbOKOnly | ui::vbCritical);
}

HelmrigPrompts::CloseAnswer FormPrompts::askClose() {
  TCloseQueryDlg dialog(owner_);
  return dialog.ShowModal() == ui::mrNo ? CloseAnswer::Hide : CloseAnswer::Close;
}

void FormPrompts::setup(TVelModeMapper& mapper) {
  TSetupDlgForm dialog(owner_);
  dialog.load(mapper);
  if (dialog.ShowModal() == ui::mrOK) dialog.apply(mapper);
}

}  // namespace helmrig
