#include "controllercore/CfgMissingDlg.h"

#include <fstream>

namespace controller {

void CfgMissingDlg::SaveToFileButtonClick() {
  const auto file = ui::dialogs().saveFile({.title = "Save File Name?", .overwritePrompt = true});
  if (!file) return;
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines_) out << line << "\r\n";
}

void CfgMissingDlg::runModal(const std::function<void()>& onShown) {
  shown_ = true;
  if (onShown) onShown();
  if (!shown_) return;
  std::string text = kLabel;
  text += "\n";
  for (const std::string& line : lines_) text += "\n" + line;
  ui::msgBox(text, ui::vbOKOnly, kCaption);
  hide();
}

}  // namespace controller
