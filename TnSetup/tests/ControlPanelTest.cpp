// The control panel while no accumulation runs: its edit rules, the analyzer settings, the
// single detector reads and the accessories, on the real controller over simulated boards.
#include <algorithm>
#include <cmath>

#include "PanelFixture.h"
#include "Acqdrv/Acqdrv.h"
#include "SetupMessages.h"
#include "chart/ChartWidget.h"

namespace setup_test {
namespace {

using namespace setup;

// Types into panel cells, changes panel objects and clicks buttons, then compares what the panel
// shows with what the controller reports and which words reached the simulated boards. A refused
// entry has to leave both the cell and the ports untouched. Message boxes are scripted before the
// action that raises them, and pending() at 0 proves that they appeared. Detector reads finish
// later through an event, so a test either runs the loop until the counts arrive or calls the
// completion handler itself.
class ControlPanelTest : public PanelTest {};

TEST_F(ControlPanelTest, TheEditRulesGoByCellIndex) {
  struct Case {
    int row, col;
    const char* typed;
    const char* box;  // empty: none
    bool taken;
    const char* shown;  // what the cell shows afterwards
  };
  // A number is read from the start of the text and the rest dropped, so "300 eV" becomes 300; row
  // 5 keeps whole numbers, so 64.9 becomes 64. Refusals differ: rows 3 and 6 show a box for text
  // that is no number, row 13 shows one only for a number out of range and refuses "eV" silently.
  const Case cases[] = {
      {3, 2, "abc", "Invalid Number", false, "278"},
      {3, 2, "300 eV", "", true, "300"},
      {4, 2, "12.5", "", true, "12.5"},
      {5, 2, "64.9", "", true, "64"},
      {6, 2, "x3", "Invalid Number", false, "1"},
      {13, 2, "1500", "Invalid binding energy requested: 1500.000000", false, "278"},
      {13, 2, "eV", "", false, "278"},
      {17, 2, "0x1", "Cell is read only", false, ""},
      {18, 2, "0x1", "Cell is read only", false, ""},
      {23, 2, "XRay100", "Cell is read only", false, "XRayOff"},
      {24, 2, "One", "Cell is read only", false, "None"},
      {21, 2, "0.5", "", false, "0"},
      {19, 2, "100", "", false, ""},
      {28, 2, "0", "", false, nullptr},
      {3, 1, "Centre", "", false, "CenterBe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R" << c.row << "C" << c.col << " " << c.typed);
    if (*c.box) dialogs.expectMsgBox(c.box, ui::vbOK);
    const std::string before = panel().textRC(c.row, c.col);
    std::size_t writes = 0;
    bool taken = false;
    writes = portWritesDuring([&] { taken = type(c.row, c.col, c.typed); });
    EXPECT_EQ(taken, c.taken);
    // A null in the table stands for the text the cell had before typing.
    EXPECT_EQ(panel().textRC(c.row, c.col), c.shown ? c.shown : before);
    EXPECT_EQ(writes, 0u);
    EXPECT_EQ(dialogs.pending(), 0u);
  }
}

TEST_F(ControlPanelTest, ABindingEnergyInRangeIsSetAndShowsTheLensVoltages) {
  double v0 = 0, v1 = 0;
  // The expected voltages are calculated before the energy is typed, so they do not depend on the
  // cells under test.
  ASSERT_EQ(analyzer()->CalculateV0V1(1200, &v0, &v1), S_OK);
  EXPECT_TRUE(type(13, 2, "1200"));
  double energy = 0;
  analyzer()->get_AnalyzerEnergy(&energy);
  // The supply sets the nearest of its steps.
  EXPECT_NEAR(energy, 1200, 0.05);
  EXPECT_EQ(panel().numberRC(13, 2), 1200);
  EXPECT_NEAR(panel().numberRC(15, 2), v0, 0.05);
  EXPECT_NEAR(panel().numberRC(16, 2), v1, 0.05);
  LONG raw = 0;
  analyzer()->get_V0_long(&raw);
  EXPECT_EQ(panel().textRC(17, 2), formatHex(raw));
  analyzer()->get_V1_long(&raw);
  EXPECT_EQ(panel().textRC(18, 2), formatHex(raw));
  // 0 is accepted as a binding energy, while 1500 is refused in the table above.
  EXPECT_TRUE(type(13, 2, "0"));
}

TEST_F(ControlPanelTest, V0AndV1AreSetAndShowTheOthers) {
  ASSERT_TRUE(type(13, 2, "500"));
  const double v1Before = panel().numberRC(16, 2);
  // Moving V0 by 10 V leaves V1 alone but changes the binding energy, so row 13 may no longer show
  // 500. The V1 step below checks the reverse, that V0 stays.
  const double v0 = panel().numberRC(15, 2) + 10;
  ASSERT_TRUE(type(15, 2, std::to_string(v0)));
  double read = 0;
  analyzer()->get_V0(&read);
  EXPECT_NEAR(read, v0, 0.05);
  EXPECT_NEAR(panel().numberRC(16, 2), v1Before, 0.05);
  EXPECT_NE(panel().numberRC(13, 2), 500);
  ASSERT_TRUE(type(16, 2, std::to_string(v1Before + 5)));
  analyzer()->get_V1(&read);
  EXPECT_NEAR(read, v1Before + 5, 0.05);
  EXPECT_NEAR(panel().numberRC(15, 2), v0, 0.05);
}

TEST_F(ControlPanelTest, BadNumbersAreRefusedInEveryNumberCell) {
  // "1e400" is too large for a double, and " 278" is refused for its leading blank although 278
  // itself is fine.
  const std::string inputs[] = {"nan", "1e400", "", std::string(10000, '9'), " 278", "-0", "99999999999", "inf"};
  for (int row : {3, 4, 5, 6, 13, 15, 16}) {
    for (const auto& input : inputs) {
      SCOPED_TRACE(testing::Message() << "R" << row << "C2 " << input.substr(0, 20));
      // Rows 3 to 6 report a bad number in a box; the energy and voltage rows refuse it silently.
      if (row <= 6) dialogs.expectMsgBox("Invalid Number", ui::vbOK);
      const std::string before = panel().textRC(row, 2);
      // Starts as true so that only a real refusal can turn it to false.
      bool taken = true;
      EXPECT_EQ(portWritesDuring([&] { taken = type(row, 2, input); }), 0u);
      EXPECT_FALSE(taken);
      EXPECT_EQ(panel().textRC(row, 2), before);
      EXPECT_EQ(dialogs.pending(), 0u);
    }
  }
}

TEST_F(ControlPanelTest, ChoosingAResolutionSetsItShowsItsPassEnergyAndAppliesTheBindingEnergyAgain) {
  // The controller starts at analyzer index 2.
  panel().setObjValue(LB_Res, 1);
  const auto chosen = boardWords([&] { panel().setObjValue(LB_Res, 2); });
  LONG resolution = -1;
  analyzer()->get_resolution(&resolution);
  EXPECT_EQ(resolution, 2);
  EXPECT_EQ(panel().numberRC(19, 2), 111);
  EXPECT_NE(panel().textRC(15, 2), "");
  // The same entry again: no resolution is put, the energy is applied; the boards see what
  // setting the energy alone makes them see.
  panel().setTextRC(19, 2, "");
  panel().setTextRC(15, 2, "");
  // The handler is called directly while the list still stands at 2. The two cells were emptied
  // before, so a refilled one shows which part ran: the voltage is written again, the pass energy
  // is not.
  const auto chosenAgain = boardWords([&] { form_->SheetControlPanelObjValueChanged("LB_Res", LB_Res); });
  EXPECT_EQ(panel().textRC(19, 2), "");
  EXPECT_NE(panel().textRC(15, 2), "");
  EXPECT_FALSE(chosenAgain.empty());
  // 278 is the binding energy the panel holds, so setting it alone has to send the same words.
  EXPECT_EQ(chosenAgain, boardWords([&] { form_->SetBindingEnergy(278); }));
  EXPECT_NE(chosenAgain, chosen);
}

TEST_F(ControlPanelTest, ReadOnceSetsTheAnalyzerShowsTheChannelsAndThenTheCounts) {
  panel().setObjValue(LB_Res, 0);
  // With weight 0 nothing of an earlier read is added, which is why columns 2 and 3 must agree
  // below.
  panel().setNumberRC(21, 2, 0);
  const auto words = boardWords([&] { panel().clickObject(BT_ReadOnce); });
  // The analyzer is set first, then the read goes to the counter board.
  const auto toCounter = std::ranges::find(words, sim::Board::Counter, &std::pair<sim::Board, WORD>::first);
  EXPECT_NE(toCounter, words.begin());
  EXPECT_NE(toCounter, words.end());
  EXPECT_TRUE(std::all_of(words.begin(), toCounter, [](const auto& w) { return w.first == sim::Board::Supply; }));
  LONG resolution = -1;
  analyzer()->get_resolution(&resolution);
  EXPECT_EQ(resolution, 0);
  double energy = 0;
  analyzer()->get_AnalyzerEnergy(&energy);
  EXPECT_NEAR(energy, 278, 0.01);
  com::ComPtr<IDetector> detector;
  ASSERT_EQ(controller_->GetDetector(detector.out()), S_OK);
  for (int channel : {-64, 0, 63}) {
    double expected = 0;
    detector->GetChannelEnergy(channel, 278, 0, &expected);
    // Channels -64 to 63 fill rows 4 to 131, so channel 0 is in row 68.
    EXPECT_EQ(data().numberRC(channel + 68, 1), expected) << channel;
  }
  EXPECT_EQ(form_->Chart1().chart().series(0).count(), 128u);
  // The read completes asynchronously; cell R2C2 turns into a number when it has, and the
  // completion handler is cleared by then.
  ASSERT_TRUE(runUntil([&] { return data().cellType(2, 2) == sheet::CellType::Number; }));
  EXPECT_FALSE(form_->EventSink().onReadComplete);
  double counted = 0;
  for (int row = 4; row <= 131; ++row) {
    EXPECT_EQ(data().numberRC(row, 2), data().numberRC(row, 3)) << row;
    counted += data().numberRC(row, 3);
  }
  // Without this, a read of nothing but zeros would pass the comparison of the columns.
  EXPECT_GT(counted, 0);
}

TEST_F(ControlPanelTest, TheFilterAddsEachReadToTheWeightedLastOne) {
  auto counts = [](LONG c) {
    return com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(128, c)).Detach());
  };
  panel().setNumberRC(21, 2, 0);
  // A read of zeros at weight 0 gives the filter a known start, whatever was read before.
  form_->DetectorReadComplete(S_OK, counts(0), 1);
  panel().setNumberRC(21, 2, 0.5);
  form_->DetectorReadComplete(S_OK, counts(7), 2);
  EXPECT_EQ(data().numberRC(4, 2), 7);
  EXPECT_EQ(data().numberRC(131, 3), 7);
  form_->DetectorReadComplete(S_OK, counts(7), 3);
  // The last filtered value counts by its weight: 7 + 0.5 * 7 = 10.5, kept as the whole number 10.
  // Column 3 holds the unfiltered counts.
  EXPECT_EQ(data().numberRC(4, 2), 10);
  EXPECT_EQ(data().numberRC(131, 2), 10);
  EXPECT_EQ(data().numberRC(2, 2), 3);
  // A read of more channels than there are keeps to the 128; of another width, to none.
  panel().setNumberRC(21, 2, 0);
  form_->DetectorReadComplete(
      S_OK, com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(300, 2)).Detach()), 4);
  EXPECT_EQ(data().numberRC(131, 2), 2);
  EXPECT_EQ(data().cellType(132, 2), sheet::CellType::Empty);
  // Elements of type double are not taken as counts, so the 2 of the read before stays and no 5
  // appears.
  form_->DetectorReadComplete(
      S_OK, com::Variant::fromArray(com::SafeArray::of(VT_R8, std::vector<double>(128, 5)).Detach()), 5);
  EXPECT_EQ(data().numberRC(4, 2), 2);
}

TEST_F(ControlPanelTest, AFailedReadShowsItsIdentifierAndARefusedReadTheControllersText) {
  dialogs.expectMsgBox("Detector read failure on read 7", ui::vbOK);
  form_->DetectorReadComplete(E_UNEXPECTED, com::Variant(), 7);
  EXPECT_EQ(dialogs.pending(), 0u);
  // The driver refuses the read request itself, so the error comes back from the call and no
  // completion handler may stay behind.
  driver_->refuseControl(AcqdrvIoctlDetectorRead);
  dialogs.expectMsgBox("ReadData returns error", ui::vbOK);
  form_->ReadDetectorOnce();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(form_->EventSink().onReadComplete);
}

TEST_F(ControlPanelTest, CollectDataIsNotImplementedAndMakesReadOnceOnlyBeep) {
  dialogs.expectMsgBox("Not yet implemented", ui::vbOK);
  panel().setObjValue(CB_Collect, 1);
  // The box stays checked although collecting does nothing, and this state is what turns the next
  // ReadOnce into a beep without port writes.
  EXPECT_EQ(panel().object(CB_Collect).value, 1);
  EXPECT_EQ(portWritesDuring([&] { panel().clickObject(BT_ReadOnce); }), 0u);
  EXPECT_EQ(dialogs.transcript().back(), "Beep");
  EXPECT_FALSE(form_->EventSink().onReadComplete);
}

TEST_F(ControlPanelTest, TheAccessoriesFollowTheirObjects) {
  panel().setObjValue(LB_Xray, 6);
  EnumSpotSize spot = XRayOff;
  controller_->get_XRaySpotSetting(&spot);
  EXPECT_EQ(spot, XRayL1);
  for (int entry : {1, 2, 0}) {
    // Setting the aperture needs virtual time to pass, so the clock runs during the change.
    withClockRunning([&] { panel().setObjValue(LB_Aperture, entry); });
    EnumAperture aperture = ApNone;
    controller_->get_ApertureSetting(&aperture);
    EXPECT_EQ(aperture, entry);
  }
  VARIANT_BOOL on = VARIANT_FALSE;
  panel().setObjValue(CB_Fg, 1);
  controller_->get_ChargeCompensatorGunOn(&on);
  EXPECT_TRUE(on);
  // Flips whatever state the interlock is in, so the test does not depend on how it starts.
  panel().setObjValue(CB_Interlock, 1 - panel().object(CB_Interlock).value);
  controller_->get_InterlockOn(&on);
  // VARIANT_TRUE is -1, so it is reduced to a bool before it is compared with the object's 1.
  EXPECT_EQ(on != 0, panel().object(CB_Interlock).value == 1);
  panel().setObjValue(CB_IonGun, 1);
  controller_->get_IonGunEtching(&on);
  EXPECT_TRUE(on);
  panel().setObjValue(CB_XrayOperate, 1);
  controller_->get_XRayActive(&on);
  EXPECT_TRUE(on);
}

TEST_F(ControlPanelTest, ARefusedSettingShowsTheControllersTextAndSetsTheObjectBack) {
  driver_->refuseControl(AcqdrvIoctlSetFG);
  dialogs.expectMsgBox("Error setting Flood Gun state", ui::vbOK);
  panel().setObjValue(CB_Fg, 1);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(panel().object(CB_Fg).value, 0);
  // The set-back's own notification was dropped, and only it: the next change acts.
  panel().setObjValue(LB_Xray, 6);
  driver_->refuseControl(AcqdrvIoctlXray_Set_Spot);
  dialogs.expectMsgBox("Error setting Xray spot size", ui::vbOK);
  panel().setObjValue(LB_Xray, 3);
  EXPECT_EQ(dialogs.pending(), 0u);
  // Falls back to 6, the last entry the controller accepted, not to the first one.
  EXPECT_EQ(panel().object(LB_Xray).value, 6);
  EnumSpotSize spot = XRayOff;
  controller_->get_XRaySpotSetting(&spot);
  EXPECT_EQ(spot, XRayL1);
}

TEST_F(ControlPanelTest, AnUnboundFormAnswersEveryObject) {
  setup::TSpControllerForm unbound;
  dialogs.expectMsgBox("Spectrometer not available", ui::vbOK);
  unbound.ControlPanel().clickObject(BT_ReadOnce);
  dialogs.expectMsgBox("Spectrometer not connected", ui::vbOK);
  unbound.ControlPanel().setObjValue(LB_Res, 1);
  unbound.ControlPanel().setObjValue(CB_Fg, 1);
  EXPECT_EQ(dialogs.pending(), 0u);
  // Called directly, the method throws for want of a controller; the panel's objects report the
  // same lack in a box.
  EXPECT_THROW(unbound.SetBindingEnergy(278), SetupError);
}

}  // namespace
}  // namespace setup_test
