#pragma once
// The instrument windows offscreen on a machine root of their own, with a host whose run
// state a test sets, and the dialogs answered by the test's script.
#include <gtest/gtest.h>

#include "SpectrumFixture.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "uitesting/UiTest.h"
#include "vorninstrument/InstrumentForms.h"
#include "vorninstrumenttesting/RecordingHost.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument::testing {

class FormsTest : public ui::testing::UiTest {
 protected:
  FormsTest() {
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
    defineInstrumentForms(host);
  }
  ~FormsTest() override {
    for (const char* name : {"frmVornControlPnl", "frmConfSpot", "frmRegistry", "frmSignature", "frmShowAllSig"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
  }

  template <class F>
  F& open(const char* name) {
    auto& form = static_cast<F&>(ui::forms().load(name));
    form.show();
    QApplication::processEvents();
    return form;
  }
  static registry::Key key(const char* path) { return registry::Key::create(HKEY_LOCAL_MACHINE, path); }

  ::testing::TempMachineRoot machineRoot;
  RecordingHost host;
};

}  // namespace vorninstrument::testing
