/*
 * Shows the missing-value list as a message box and saves it on request, both from the same
 * lines_.
 */
#include "controllercore/CfgMissingDlg.h"

#include <filesystem>
#include <system_error>

#include "fs/ReplaceFile.h"

namespace controller {

void CfgMissingDlg::SaveToFileButtonClick() {
  const auto file = ui::dialogs().saveFile({.title = "Save File Name?"});
  if (!file) return;
  std::error_code absent;
  // An error while looking counts as no such file, so the question is skipped and the write is
  // tried at once.
  if (std::filesystem::exists(*file, absent) &&
      ui::msgBox(*file + " already exists.\nDo you want to replace it?", ui::vbYesNo | ui::vbExclamation,
                 "Save File Name?") != ui::vbYes)
    return;
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  try {
    fs::replaceFile(*file, text);
  } catch (const std::system_error& e) {
    ui::msgBox("The list could not be saved to " + *file + ": " + e.code().message() + ".",
               ui::vbOKOnly | ui::vbExclamation, kCaption);
  }
}

void CfgMissingDlg::runModal(const std::function<void()>& onShown) {
  shown_ = true;
  if (onShown) onShown();
  // onShown may already have hidden the dialog, for instance through OKBtnClick; then no box
  // appears.
  if (!shown_) return;
  std::string text = kLabel;
  text += "\n";
  for (const std::string& line : lines_) text += "\n" + line;
  ui::msgBox(text, ui::vbOKOnly, kCaption);
  hide();
}

}  // namespace controller
