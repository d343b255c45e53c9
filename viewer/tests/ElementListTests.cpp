// The element list on Xsecta's line table: its buttons, the chemical shift, line assignment,
// Find and closing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/TextFit.h"
#include "ModesTest.h"
#include "chart/Automation.h"

namespace viewer::test {
namespace {

constexpr int kCarbon1s = 69;  // Xsecta's row of C 1s at 284.6 eV, window 278.32 to 294

class ElementListTest : public EnteredModeTest<AreaMode> {
 protected:
  ElementListTest() : EnteredModeTest("mnuArea", "A") {}
  std::vector<std::string> captions() { return shownButtons(el()); }
  // Finds a button by its full caption, such as "C 1s - 284.6", among the visible ones only, as
  // cleared buttons still exist. Gives -1 when the line is not listed; the tests that pass the
  // result straight to elementButton() rely on the line being there.
  int buttonOf(const std::string& caption) {
    for (int i = 0; i < ElementListForm::kButtons; ++i)
      if (el().elementButton(i).isVisibleTo(&el()) && el().elementButton(i).text().toStdString() == caption) return i;
    return -1;
  }
  // An area of 284 to 296 eV measured by the list, its peak moved to `be` and held.
  com::ComPtr<IDispatch> heldArea(double be) {
    mark(areaMode().interaction(), 296, 284);
    auto peak = measured();
    putProperty(peak.get(), "Be", Variant(be));
    // The old buttons go first, so that the list shows only the lines around `be`. The peak is
    // handed over last and is the one a click on a button then assigns.
    el().ClearIDs();
    el().FillElBtn(be, table());
    el().setPk(com::ComPtr<IDispatch>(peak).query<IPeak>().get());
    return peak;
  }
  // Reads one entry of the owner's Properties as text, whatever type it was stored with. A missing
  // key throws com::ComError, which is what hasEntry() builds on.
  std::string entry(IDispatch* owner, const char* name) {
    return callMethod(objectOf(owner, "Properties").get(), "Item", {Variant(name)}).changedTo(VT_BSTR).toString();
  }
  // Asks by trying: the collection answers an unknown key with com::ComError, which is turned into
  // false here. Other exceptions still fail the test.
  bool hasEntry(IDispatch* owner, const char* name) {
    try {
      callMethod(objectOf(owner, "Properties").get(), "Item", {Variant(name)});
      return true;
    } catch (const com::ComError&) { return false; }
  }
  long entryCount(IDispatch* owner) { return getProperty(objectOf(owner, "Properties").get(), "Count").toLong(); }
  // The index counts from 1: the tests pass 1 for the first annotation, group or peak.
  static com::ComPtr<IDispatch> item(IDispatch* owner, const char* collection, long index) {
    return objectOf(objectOf(owner, collection).get(), "Item", {Variant(index)});
  }
};

TEST_F(ElementListTest, TheWindowAsLoaded) {
  EXPECT_EQ(el().windowTitle(), "Element List");
  // The design's size, wider where the machine's font needs it for the texts.
  EXPECT_GE(el().width(), 2670);
  // The width may grow by less than half, so it stays under 4005.
  EXPECT_LT(el().width(), 2670 * 3 / 2);
  EXPECT_EQ(el().height(), 4935);
  for (const QWidget* control : el().findChildren<QWidget*>())
    EXPECT_EQ(ui::textShortfall(*control), 0) << ui::shownText(*control).toStdString();
  EXPECT_EQ(el().BGck(0).text(), "None");
  EXPECT_EQ(el().BGck(1).text(), "Linear");
  EXPECT_EQ(el().BGck(2).text(), "Shirley");
  EXPECT_TRUE(el().BGck(2).isChecked());
  EXPECT_EQ(el().findChild<QLabel*>("Shift")->text(), "Chemical Shift");
  EXPECT_EQ(el().findChild<QLabel*>("Label1")->text(), "Shift Offset");
  EXPECT_EQ(el().button("Slammer").text(), ">");
  EXPECT_EQ(el().button("findBtn").text(), "&Find");
  EXPECT_EQ(el().AddThird().text(), "Pin Middle Position");
  EXPECT_FALSE(el().button("UndoBtn").isEnabled());
  EXPECT_TRUE(captions().empty());
  EXPECT_EQ(el().ModeType(), "Area");
}

TEST_F(ElementListTest, ButtonsListTheLinesWhoseWindowHoldsTheEnergy) {
  struct Case {
    double energy;
    bool carbon;
  };
  // Both ends of the window belong to it: 278.32 and 294 list the line, while 294.01, a hundredth
  // above, does not.
  for (const Case& c : {Case{284.6, true}, Case{294, true}, Case{278.32, true}, Case{294.01, false}}) {
    el().ClearIDs();
    el().FillElBtn(c.energy, table());
    const int found = buttonOf("C 1s - 284.6");
    EXPECT_EQ(found >= 0, c.carbon) << c.energy;
    // The button carries the table row in its Tag, and assigning a line later writes that same row
    // as the peak's ChemicalID.
    if (found >= 0) { EXPECT_EQ(el().elementButton(found).property("Tag").toInt(), kCarbon1s); }
  }
  el().ClearIDs();
  el().FillElBtn(284.6, table());
  EXPECT_EQ(captions().size(), 9u);
}

TEST_F(ElementListTest, AtMost41ButtonsAndTheScrollPlaceKept) {
  QScrollBar& bar = *el().SSScroll1().verticalScrollBar();
  el().FillElBtn(10, table());
  EXPECT_EQ(captions().size(), 41u);
  // Read after the fill, as the range of the bar depends on the buttons listed.
  bar.setValue(bar.maximum() / 2);
  const int kept = bar.value();
  // Without a real scroll position the comparison below would hold for 0 and 0 and prove nothing.
  ASSERT_GT(kept, 0);
  el().ClearIDs();
  el().FillElBtn(10, table());
  EXPECT_EQ(bar.value(), kept) << "70 lines hold 10 eV: the list stops at 41";
  el().ClearIDs();
  // With the shorter list of 284.6 eV the old place is not kept and the bar returns to the top.
  el().FillElBtn(284.6, table());
  EXPECT_EQ(bar.value(), 0);
}

TEST_F(ElementListTest, TheChemicalShiftAndTakingItOver) {
  auto peak = heldArea(285.43);
  EXPECT_EQ(el().txtOffset().text(), "0") << "\"-1:0\" shows 0";
  QTest::mouseClick(&el().elementButton(buttonOf("C 1s - 284.6")), Qt::LeftButton);
  // The offset is the peak's energy less the line's: 285.43 - 284.6 = 0.83.
  EXPECT_EQ(el().txtOffset().text(), "0.83");
  EXPECT_EQ(entry(peak.get(), "AtomID"), "6:284.6");
  // Taking the offset over turns its sign: a spectrum shift of -0.83 brings 285.43 back to 284.6,
  // which leaves an offset of 0.
  QTest::mouseClick(&el().button("Slammer"), Qt::LeftButton);
  EXPECT_EQ(el().txtBeshift().text(), "-0.83");
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "BEShift").toDouble(), -0.83);
  EXPECT_EQ(el().txtOffset().text(), "0");
}

TEST_F(ElementListTest, TheShiftBoxAppliesOnCommitAndANonNumberBecomesZero) {
  // Spectrum and box start from the same 0.5, so the 0 seen later can only come from the commit.
  putProperty(spectrum.get(), "BEShift", Variant(0.5));
  el().setBeShift(0.5);
  el().txtBeshift().setFocus();
  // With the whole text selected, the keystroke replaces it and leaves a lone "-", which is not a
  // number.
  el().txtBeshift().selectAll();
  QTest::keyClicks(&el().txtBeshift(), "-");
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "BEShift").toDouble(), 0.5) << "a keystroke changes nothing";
  QTest::keyClick(&el().txtBeshift(), Qt::Key_Return);
  EXPECT_EQ(el().txtBeshift().text(), "0");
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "BEShift").toDouble(), 0);
  // Whether the keys follow the "0" or replace it, the text reads as 0.25.
  QTest::keyClicks(&el().txtBeshift(), ".25");
  QTest::keyClick(&el().txtBeshift(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "BEShift").toDouble(), 0.25);
}

// One kind of peak and what a click on a line must leave behind. The first two flags set the
// scene, the other three are the expected results.
struct AssignCase {
  const char* name;
  bool fitted;
  // Makes the spectrum a depth profile through its Method.
  bool profile;
  bool included;        // IsIncluded afterwards
  bool labelShowsLine;  // the label's caption becomes the line
  bool peakLine;        // the peak gets its own "XPSLine"
};

class Assigning : public ElementListTest, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(Assigning, WritesWhatTheKindOfPeakTakes) {
  const AssignCase& c = GetParam();
  // Set before the area is measured, so that measuring and assigning both run on a depth profile.
  if (c.profile) putProperty(spectrum.get(), "Method", Variant("depth profile"));
  auto peak = heldArea(285.43);
  auto label = item(peak.get(), "Annotations", 1);
  // The list must hold the very label object the peak owns, not another one with equal values;
  // that is why the pointers are compared.
  ASSERT_EQ(static_cast<IDispatch*>(el().anot().get()), label.get());
  // A caption of the user's own makes it visible whether assigning overwrites it.
  putProperty(label.get(), "Caption", Variant("mine"));
  putProperty(peak.get(), "IsFitted", Variant(c.fitted));
  QTest::mouseClick(&el().elementButton(buttonOf("C 1s - 284.6")), Qt::LeftButton);
  EXPECT_EQ(getProperty(peak.get(), "ChemicalID").toString(), std::to_string(kCarbon1s));
  EXPECT_EQ(entry(peak.get(), "AtomID"), "6:284.6");
  EXPECT_EQ(entry(peak.get(), "CrossSec"), "1");
  EXPECT_EQ(getProperty(peak.get(), "SensitivityFactor").toDouble(), 1);
  EXPECT_EQ(getProperty(peak.get(), "IsIncluded").toBool(), c.included);
  EXPECT_EQ(getProperty(label.get(), "Caption").toString(), c.labelShowsLine ? "C 1s" : "mine");
  // The peak has its own "XPSLine" only when it is fitted, but the group it belongs to gets one in
  // all four cases.
  EXPECT_EQ(hasEntry(peak.get(), "XPSLine"), c.peakLine);
  EXPECT_EQ(entry(objectOf(peak.get(), "Parent").get(), "XPSLine"), "C 1s");
  EXPECT_EQ(getProperty(binding(label.get()).get(), "atomid").toString(), "6:284.6");
  EXPECT_EQ(getProperty(binding(label.get()).get(), "atomstr").toString(), "C 1s");
  EXPECT_TRUE(callMethod(objectOf(spectrum.get(), "Properties").get(), "Item", {Variant("isDirty")}).toBool());
}

// The flags run fitted, profile, included, labelShowsLine, peakLine. Only the area outside a depth
// profile ends up included; the label's caption and the peak's own line depend on `fitted` alone.
INSTANTIATE_TEST_SUITE_P(Kinds, Assigning,
                         ::testing::Values(AssignCase{"AreaOnASpectrum", false, false, true, true, false},
                                           AssignCase{"AreaInADepthProfile", false, true, false, true, false},
                                           AssignCase{"FittedOnASpectrum", true, false, false, false, true},
                                           AssignCase{"FittedInADepthProfile", true, true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementListTest, AssigningTwiceKeepsOneEntryPerKey) {
  auto peak = heldArea(285.43);
  auto group = objectOf(peak.get(), "Parent");
  QTest::mouseClick(&el().elementButton(buttonOf("C 1s - 284.6")), Qt::LeftButton);
  // Counted after the first assignment, so the second one has to replace values under the same
  // keys instead of adding entries.
  const long peakEntries = entryCount(peak.get()), groupEntries = entryCount(group.get());
  el().ClearIDs();
  el().FillElBtn(285.43, table());
  // Takes a different line: the second button if C 1s stands on the first, otherwise the first.
  const int other = buttonOf("C 1s - 284.6") == 0 ? 1 : 0;
  const std::string line = el().elementButton(other).text().toStdString();
  QTest::mouseClick(&el().elementButton(other), Qt::LeftButton);
  EXPECT_EQ(entryCount(peak.get()), peakEntries);
  EXPECT_EQ(entryCount(group.get()), groupEntries);
  // The caption is cut just behind its separator: in "C 1s - 284.6" it is found at 4, so seven
  // characters, "C 1s - ", remain. Comparing with the separator included makes the whole line name
  // match, not just its beginning.
  EXPECT_EQ(entry(group.get(), "XPSLine") + " - ", line.substr(0, line.find(" - ") + 3));
  EXPECT_NE(entry(peak.get(), "AtomID"), "6:284.6");
}

TEST_F(ElementListTest, AreasOfADepthProfileTakeTheLineTogether) {
  // The second cycle exists before the area is measured, and its own first peak must receive the
  // line although the click concerns the area held by the list.
  auto cycle = secondCycle(2001);
  heldArea(285.43);
  auto other = item(item(cycle.get(), "CompositionGroups", 1).get(), "Peaks", 1);
  QTest::mouseClick(&el().elementButton(buttonOf("C 1s - 284.6")), Qt::LeftButton);
  EXPECT_EQ(getProperty(other.get(), "ChemicalID").toString(), std::to_string(kCarbon1s));
  EXPECT_EQ(entry(other.get(), "AtomID"), "6:284.6");
  EXPECT_EQ(entry(objectOf(other.get(), "Parent").get(), "XPSLine"), "C 1s");
}

TEST_F(ElementListTest, FindMarksTheLinesOfASymbolOrName) {
  // A symbol in lower case and a full name must both lead to carbon, atomic number 6.
  for (const char* text : {"c", "carbon"}) {
    el().findTxt().setText(text);
    QTest::mouseClick(&el().button("findBtn"), Qt::LeftButton);
    // An assertion, because the mark is dereferenced on the next line.
    ASSERT_TRUE(globals().ActiveDataMark) << text;
    auto marks = objectOf(globals().ActiveDataMark.get(), "MarkCol");
    const long count = getProperty(marks.get(), "Count").toLong();
    EXPECT_GE(count, 1) << text;
    for (long m = 1; m <= count; ++m)
      EXPECT_EQ(getProperty(objectOf(marks.get(), "Item", {Variant(m)}).get(), "Atom").toLong(), 6) << text;
  }
  // Cleared by hand, otherwise the mark left by the loop would look like a result of the empty
  // search.
  globals().ActiveDataMark.reset();
  el().findTxt().clear();
  QTest::mouseClick(&el().button("findBtn"), Qt::LeftButton);
  EXPECT_FALSE(globals().ActiveDataMark) << "an empty text finds nothing";
}

TEST_F(ElementListTest, TheCloseButtonSwitchesToZoomOnce) {
  // Each switch to zoom lays the toolbar out: a click on the zoom tool is one switch.
  int layouts = 0;
  // The handler refers to the local counter, so the connection is cut before the test ends.
  const auto counted = QObject::connect(&surface().toolbar(), &ui::ToolBands::relaidOut, [&] { ++layouts; });
  tool("mnuGBand", "mnuZoom").trigger();
  const int oneSwitch = layouts;
  // Choosing zoom above left area mode; the list has to be open again before its close button can
  // be clicked. The layouts of this switch are dropped by the reset that follows.
  switchTo("A");
  layouts = 0;
  QTest::mouseClick(&el().button("CloseBtn"), Qt::LeftButton);
  QObject::disconnect(counted);
  EXPECT_FALSE(list());
  EXPECT_EQ(mode(), "Z");
  EXPECT_TRUE(tool("mnuGBand", "mnuZoom").isChecked());
  EXPECT_FALSE(tool("mnuGBand", "mnuArea").isChecked());
  EXPECT_EQ(layouts, oneSwitch);
}

TEST_F(ElementListTest, ANewCurrentSpectrumIsAttachedAndTheListReset) {
  heldArea(285.43);
  auto other = shown(twoPeaks());
  // Given before the spectrum becomes current, so the box can only show 0.25 by reading it while
  // attaching.
  putProperty(other.get(), "BEShift", Variant(0.25));
  putProperty(control(), "CSpectrum", Variant(other.get()));
  EXPECT_EQ(static_cast<IDispatch*>(el().Spec().get()), other.get());
  EXPECT_EQ(el().txtBeshift().text(), "0.25");
  EXPECT_FALSE(el().pk());
  EXPECT_TRUE(captions().empty());
  EXPECT_EQ(el().windowTitle(), "Element List");
}

TEST_F(ElementListTest, PinMiddlePositionShowsTheLaunchersNib) {
  const auto link = areaMode().interaction().markLink();
  // Each click flips the check box, and the nib follows it: shown after the first click, hidden
  // after the second.
  QTest::mouseClick(&el().AddThird(), Qt::LeftButton);
  EXPECT_TRUE(getProperty(link.get(), "NibVisible").toBool());
  QTest::mouseClick(&el().AddThird(), Qt::LeftButton);
  EXPECT_FALSE(getProperty(link.get(), "NibVisible").toBool());
}

TEST_F(ElementListTest, UnloadingForAnotherModeLeavesTheModeAlone) {
  // Must be set before unload(). The close button ends in zoom, whereas here the mode being
  // entered is left in charge and area mode stays as it was.
  el().setEnteringAnotherToolMode(true);
  el().unload();
  EXPECT_EQ(mode(), "A");
  EXPECT_TRUE(tool("mnuGBand", "mnuArea").isChecked());
}

}  // namespace
}  // namespace viewer::test
