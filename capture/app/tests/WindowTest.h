#pragma once
// The main window loaded as the program loads it, in an installed machine root, its boxes and
// dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>

#include "MachineRoot.h"
#include "MoldedMain.h"
#include "ui/Forms.h"
#include "vorncoretesting/RecordingPorts.h"

namespace vorncap::test {

// The first of the window's bar tools of that name, on a band or on none.
inline ui::Tool& barTool(const MoldedMain& window, const char* name) {
  for (ui::Band* band : window.ActiveBar1->bands())
    if (ui::Tool* found = band->tool(name)) return *found;
  ui::Tool* loose = window.ActiveBar1->tool(name);
  EXPECT_TRUE(loose) << name;
  return *loose;
}

// A click on the bar's tool, as the bar delivers it.
inline void clickBarTool(const MoldedMain& window, const char* name) {
  barTool(window, name).trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
