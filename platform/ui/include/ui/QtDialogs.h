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

  UI_DECL_DIALOG_SERVICE

 private:
  DialogService* previous_;
};

// A common-dialog filter ("Databases (*.mdb)|*.mdb|All files|*.*") as Qt writes it
// ("Databases (*.mdb);;All files (*.*)"); patterns already in the text are not repeated.
QString qtFileFilter(const std::string& filter);

// Whether a person can see windows: a display is set and Qt's platform is not the offscreen one.
bool hasDisplay();

}  // namespace ui
