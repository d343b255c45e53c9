#pragma once
// The dialog service of a GUI host: a person answers in a window. While it lives it is
// the service in use.
#include <QString>

#include "ui/DialogService.h"

namespace ui {

class QtDialogs final : public DialogService {
 public:
  QtDialogs();
  ~QtDialogs() override;
  QtDialogs(const QtDialogs&) = delete;
  QtDialogs& operator=(const QtDialogs&) = delete;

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

 private:
  DialogService* previous_;
};

// A common-dialog filter ("Databases (*.mdb)|*.mdb|All files|*.*") as Qt writes it
// ("Databases (*.mdb);;All files (*.*)"); patterns already in the text are not repeated.
QString qtFileFilter(const std::string& filter);

}  // namespace ui
