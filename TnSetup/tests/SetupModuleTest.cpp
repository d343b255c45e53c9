// The setup module as the acquisition program and script clients call it: by ProgID and
// member name, the form shown through the dialog service.
#include <gtest/gtest.h>

#include <thread>

#include "ControlForm.h"
#include "SetupFixture.h"
#include "kernel/Synch.h"
#include "ControlPanel.h"
#include "testing/PeerProcess.h"

namespace setup_test {
namespace {

using com::Variant;

// Drives the setup module late-bound through IDispatch, as a script would. execute() turns a COM
// failure into its text, and expectForm() queues what happens to the form, so a test must call
// expectForm() before execute(): the form is shown and closed inside that call. Results captured
// by the callbacks can be read once execute() returns.
class SetupModuleTest : public SetupTest {
 protected:
  SetupModuleTest() : module(com::createObject<IDispatch>("TarnexSetup.SetupModule")) {}

  // Execute by name with the controller (or none); the error text when it fails.
  std::string execute(IUnknown* controller) {
    try {
      com::callMethod(module.get(), "Execute", {Variant(controller)});
    } catch (const com::ComError& e) {
      // DISP_E_EXCEPTION is how a late-bound call reports that the method itself failed, with
      // source and description filled in by the server. An empty return therefore means success.
      EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
      EXPECT_EQ(e.source(), "TarnexSetup.SetupModule");
      return e.description();
    }
    return "";
  }
  // Expects the form once; `drive` runs while it is shown and the form is then closed.
  void expectForm(std::function<void(setup::TSpControllerForm&)> drive = {}) {
    dialogs.expectForm("SpControllerForm", [drive](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<setup::TSpControllerForm&>(shown);
      // An empty std::function would throw when called, so a test with nothing to do may leave
      // drive out.
      if (drive) drive(form);
      form.reject();
    });
  }

  com::ComPtr<IDispatch> module;
};

TEST_F(SetupModuleTest, WithoutAControllerItMakesOneAndShowsTheFormBoundToIt) {
  startDriver();
  ISpectrometerController* bound = nullptr;
  std::string mask;
  expectForm([&](setup::TSpControllerForm& form) {
    bound = form.Spectrometer();
    mask = form.ControlPanel().textRC(28, 2);
  });
  EXPECT_EQ(execute(nullptr), "");
  EXPECT_NE(bound, nullptr);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(mask.rfind("0x", 0), 0u) << mask;
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SetupModuleTest, AControllerMadeForTheFormEndsWithItAndFreesTheInstrument) {
  startDriver();
  expectForm();
  EXPECT_EQ(execute(nullptr), "");
  // A second process tells whether the instrument is free once Execute has returned: 00000000 is
  // S_OK, while 80070005 is E_ACCESSDENIED.
  testing::PeerProcess peer(CONTROLLER_PEER, {});
  EXPECT_EQ(peer.answer(), "00000000");
}

TEST_F(SetupModuleTest, ClosingTheFormMidRunStopsTheRunAndEndsTheControllerMadeForIt) {
  startDriver();
  // Both start at the opposite of what is expected, so a getter that leaves its argument untouched
  // fails the test.
  EnumAcquisitionMode during = AcqModeNone, after = AcqModeScanned;
  dialogs.expectForm("SpControllerForm", [&](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<setup::TSpControllerForm&>(shown);
    form.ControlPanel().setObjValue(setup::CB_Scanned, 1);
    form.ControlPanel().setNumberRC(6, 2, 50);
    form.ControlPanel().clickObject(setup::BT_Accumulate);
    form.Spectrometer()->get_AcquisitionMode(&during);
    // The clock moves already: Execute runs with it.
    form.reject();
    // Read right after reject() and before this callback returns, so the stop is seen to come from
    // closing the form and not from the later release of the controller.
    form.Spectrometer()->get_AcquisitionMode(&after);
  });
  withClockRunning([&] { EXPECT_EQ(execute(nullptr), ""); });
  EXPECT_EQ(during, AcqModeScanned);
  EXPECT_EQ(after, AcqModeNone);
  testing::PeerProcess peer(CONTROLLER_PEER, {});
  EXPECT_EQ(peer.answer(), "00000000");
}

TEST_F(SetupModuleTest, AControllerHandedOverLivesOn) {
  startDriver();
  auto controller = makeController();
  expectForm();
  EXPECT_EQ(execute(controller.get()), "");
  EXPECT_TRUE(com::getProperty(controller.get(), "IsDriverConnected").toBool());
  testing::PeerProcess peer(CONTROLLER_PEER, {});
  // The controller belongs to this test's pointer and outlives the form, so the second process is
  // still denied.
  EXPECT_EQ(peer.answer(), "80070005");
}

TEST_F(SetupModuleTest, TheAcquisitionProgramsControllerIsUsedAndEveryCloseSucceeds) {
  startDriver();
  auto controller = makeController();
  ISpectrometerController* bound = nullptr;
  expectForm([&](setup::TSpControllerForm& form) { bound = form.Spectrometer(); });
  EXPECT_EQ(execute(controller.get()), "");
  EXPECT_EQ(bound, controller.query<ISpectrometerController>().get());
  // The first form was closed by reject(), this one with mrOK; Execute must succeed for both, and
  // the same module must serve twice.
  dialogs.expectForm("SpControllerForm",
                     [](ui::ModalDialog& shown) { dynamic_cast<setup::TSpControllerForm&>(shown).done(ui::mrOK); });
  EXPECT_EQ(execute(controller.get()), "");
}

TEST_F(SetupModuleTest, AnAccumulationRunningRefusesTheSetupWithoutAForm) {
  startDriver();
  auto controller = makeController();
  com::callMethod(controller.get(), "BeginScannedAccumulation",
                  {Variant(0), Variant(2), Variant(40), Variant(275.0), Variant(20.0), Variant(2)});
  // No form is queued here, since the refusal comes before one is shown.
  EXPECT_EQ(execute(controller.get()), "Setup cannot be used while spectrometer is acquiring data");
  withClockRunning([&] { com::callMethod(controller.get(), "AbortAccumulation"); });
}

TEST_F(SetupModuleTest, AnObjectThatIsNoControllerIsRefusedWithoutAForm) {
  // The module itself serves as a live COM object of the wrong kind.
  EXPECT_EQ(execute(module.get()), "The object handed to the setup is not a spectrometer controller");
}

TEST_F(SetupModuleTest, AControllerThatCannotBeMadeFailsExecuteWithItsText) {
  startDriver();
  // Another holder of the instrument.
  HANDLE held = CreateMutex(nullptr, FALSE, "TSpectrometerControllerMutex");
  const std::string text = execute(nullptr);
  CloseHandle(held);
  EXPECT_EQ(text, com::systemMessage(E_ACCESSDENIED));
}

TEST_F(SetupModuleTest, ASecondExecuteWhileTheFormIsOpenIsRefused) {
  startDriver();
  std::string second;
  // The nested call runs while the outer Execute is still showing its form. The outer one must
  // finish normally in spite of it.
  expectForm([&](setup::TSpControllerForm&) { second = execute(nullptr); });
  EXPECT_EQ(execute(nullptr), "");
  EXPECT_EQ(second, "The spectrometer setup is already open");
}

TEST_F(SetupModuleTest, AProgramWithoutWindowsIsRefusedWithItsText) {
  COM_CHECK(com::registerServerLibrary(SETUP_AUTOMATION_LIBRARY));
  testing::PeerProcess peer(SETUP_SCRIPT_CLIENT, {});
  const std::string answer = peer.ask("execute");
  EXPECT_EQ(answer.rfind("refused ", 0), 0u) << answer;
  EXPECT_NE(answer.find("The spectrometer setup needs a program with windows"), std::string::npos) << answer;
}

TEST_F(SetupModuleTest, TheClassIsAggregatable) {
  com::ComPtr<IUnknown> inner;
  // COM lets an aggregated object be created only when IUnknown is requested, so ISetupModule is
  // asked for afterwards through the inner unknown.
  ASSERT_EQ(CoCreateInstance(CLSID_SetupModule, module.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
            S_OK);
  com::ComPtr<ISetupModule> setup;
  EXPECT_EQ(inner->QueryInterface(ISetupModule::iid, setup.outVoid()), S_OK);
  EXPECT_NE(setup, nullptr);
}

TEST_F(SetupModuleTest, ExecuteOffTheMainThreadFailsWithItsText) {
  std::string text;
  std::thread other([&] { text = execute(nullptr); });
  // The join must come before text is read, as the other thread writes it.
  other.join();
  EXPECT_EQ(text, "The spectrometer setup must be opened on the program's main thread");
}

}  // namespace
}  // namespace setup_test
