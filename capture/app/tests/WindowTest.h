#pragma once
// The main window loaded as the program loads it, in an installed machine root, its boxes and
// dialogs answered by a script.
#include <QApplication>

#include "MachineRoot.h"
#include "MoldedMain.h"
#include "ui/Forms.h"
#include "vorncore/testing/RecordingPorts.h"

namespace vorncap::test {

class WindowTest : public InstalledRootTest {
 protected:
  ~WindowTest() override {
    for (const char* name : {"MoldedMain", "BigDisplay", "frmMotion", "TblPosM", "ImportDlg"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The loaded window; null when its start-up ended it.
  MoldedMain* start() {
    LoadMainWindow(run);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<MoldedMain*>(ui::forms().find("MoldedMain"));
  }

  vorncore::testing::RecordingRunEngine run;
};

}  // namespace vorncap::test
