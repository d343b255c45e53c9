#pragma once
// The dialog that lists the configuration values the controller could not read and the
// defaults it used, and saves the list to a text file. It shows through the dialog service,
// in the window that TarnexControllerForms declares for it where that library is loaded.
#include <string>
#include <vector>

#include "ui/DialogService.h"

namespace controller {

class CfgMissingDlg : public ui::ModalDialog {
 public:
  static constexpr const char* kCaption = "Missing Configuration Parameters";
  static constexpr const char* kLabel =
      "Some configuration parameters were not found in ther registry. Listed below are their names as existed in the "
      "DOS software, the Windows registry key name, and the default value used in its place.";

  explicit CfgMissingDlg(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  const std::vector<std::string>& lines() const { return lines_; }

  // Asks for a file name, and before replacing a file, and writes the lines there, each ended
  // by CR LF. A file that cannot be written is reported in a box and left as it was.
  void SaveToFileButtonClick();
  void OKBtnClick() { hide(); }

  std::string name() const override { return "CfgMissingDlg"; }
  // Without a window declared for it, the dialog's text is shown as a box of the service.
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return shown_; }
  void hide() override { shown_ = false; }

 private:
  std::vector<std::string> lines_;
  bool shown_ = false;
};

}  // namespace controller
