#pragma once
// The policy of processes without windows: nothing blocks. Boxes answer their default
// button, dialogs are cancelled, modal forms are hidden as soon as shown; every text
// becomes a trace line.
#include "ui/DialogService.h"

namespace ui {

class HeadlessDialogs final : public DialogService {
 public:
  MsgBoxResult msgBox(const std::string& prompt, int style, const std::string& title) override;
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override;
  void beep() override;
  void showModal(ModalDialog& dialog) override;
  std::optional<std::string> openFile(const FileRequest& request) override;
  std::optional<std::string> saveFile(const FileRequest& request) override;
  std::optional<long> chooseColour(long initial) override;
  std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
  std::optional<std::string> setUpPrinter() override;
};

}  // namespace ui
