// The element list's Measure, Undo, Apply and background options on a marked range.
#include <gtest/gtest.h>

#include "Access.h"
#include "EndMarkObject.h"
#include "ModesTest.h"
#include "StartupSettings.h"
#include "ViewerEvents.h"
#include "registry/Key.h"

namespace viewer::test {
namespace {

// Shared by the tests, so each one that depends on EndPointAvg first stores or deletes it.
constexpr const char* kConfiguration = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// Starts in area mode. The tests mark a range, measure it through the element list, and then read
// the new peak and its parent group back from the document.
class MeasureTest : public EnteredModeTest<AreaMode> {
 protected:
  MeasureTest() : EnteredModeTest("mnuArea", "A") {}
  com::ComPtr<IDispatch> groupOf(IDispatch* peak) { return objectOf(peak, "Parent"); }
  long groupCount(IDispatch* dataset) {
    return getProperty(objectOf(dataset, "CompositionGroups").get(), "Count").toLong();
  }
  long index(IDispatch* group, const char* end) { return getProperty(group, end).toLong(); }
  // The end marks of that kind in the end-mark set.
  std::size_t endMarks(bool measured) {
    auto* marks = com::implementationOf<EndMarkObject>(globals().ActiveEndMark.get());
    if (!marks) return 0;
    // The set is counted by first removing the marks of the other kind, so this call changes it:
    // after endMarks(true) the plain marks are gone.
    marks->remove(!measured);
    return marks->count();
  }
  // A real click on the background button, so that the list's own handler runs as it does for a
  // user.
  void chooseBackground(int type) { QTest::mouseClick(&el().BGck(type), Qt::LeftButton); }
  // A fitted peak as Measure leaves it: unidentified, its label, its index looked up unshifted.
  void expectMeasuredFitPeak(IDispatch* peak) {
    auto properties = objectOf(peak, "Properties");
    EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("AtomID")}).toString(), "-1:0");
    // The index is asked of the dataset with the peak's stored energy, not with the shown one. The
    // result of the call is not looked at, so 0 remains if it sets nothing.
    LONG expected = 0;
    com::ComPtr<IDispatch>(spectrum).query<ISpectrumDataset>()->IndexofBE(getProperty(peak, "Be").toDouble(),
                                                                          &expected);
    EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("DataBEIdx")}).toLong(), expected);
    EXPECT_EQ(getProperty(objectOf(peak, "Annotations").get(), "Count").toLong(), 1);
  }
  // Empty when the value is missing, which the tests tell apart from a stored text.
  std::optional<std::string> endPointAvg() {
    return registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration).readString("EndPointAvg");
  }
};

TEST_F(MeasureTest, EachBackgroundAndItsEndMarks) {
  struct Case {
    int type;
    bool curve;                 // a background curve is drawn
    std::size_t measuredMarks;  // yellow marks left by the measurement
  };
  for (const Case& c : {Case{0, false, 2}, Case{1, true, 0}, Case{2, true, 0}}) {
    // Drops the set left by the round before, so that the yellow marks counted below come from
    // this measurement.
    globals().ActiveEndMark.reset();
    mark(areaMode().interaction(), 296, 284);
    chooseBackground(c.type);
    auto peak = measured();
    ASSERT_TRUE(peak) << c.type;
    auto group = groupOf(peak.get());
    EXPECT_EQ(getProperty(group.get(), "BackgroundType").toLong(), c.type);
    // The group refers to a drawn object when there is a background curve. Type 0 has none, and
    // the two yellow marks show the ends of the range in its place.
    EXPECT_EQ(static_cast<bool>(getProperty(group.get(), "ObjectRef").pdispVal), c.curve) << c.type;
    EXPECT_TRUE(getProperty(peak.get(), "ObjectRef").pdispVal) << "the peak is drawn";
    EXPECT_EQ(endMarks(true), c.measuredMarks) << c.type;
    EXPECT_EQ(index(group.get(), "HighBEIndex"), indexAt(296));
    EXPECT_EQ(index(group.get(), "LowBEIndex"), indexAt(284));
    EXPECT_EQ(getProperty(peak.get(), "SensitivityFactor").toDouble(), 999);
    EXPECT_FALSE(getProperty(peak.get(), "IsIncluded").toBool());
    auto properties = objectOf(peak.get(), "Properties");
    EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("AtomID")}).toString(), "-1:0");
    // A plain area has no fitted position, so the peak stores the index of the range's high end.
    // Peaks from a fit store the index of their own energy instead.
    EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("DataBEIdx")}).toLong(), indexAt(296));
    auto label = objectOf(objectOf(peak.get(), "Annotations").get(), "Item", {Variant(1)});
    EXPECT_DOUBLE_EQ(getProperty(label.get(), "BeCoord").toDouble(), getProperty(peak.get(), "Be").toDouble());
    const long counts = getProperty(label.get(), "YCoord").toLong();
    // The label is lifted 5 percent above the counts, within one count for rounding: 2000 counts
    // give about 2100.
    EXPECT_NEAR(getProperty(label.get(), "YOffset").toDouble(), counts * 1.05, 1);
    EXPECT_TRUE(el().button("UndoBtn").isEnabled());
    EXPECT_TRUE(getProperty(control(), "DocDirty").toBool());
  }
  // All three rounds measured the same range with the first area still held by the list, so each
  // replaced the one before it.
  EXPECT_EQ(groupCount(spectrum.get()), 1) << "measuring again replaces the held area";
}

TEST_F(MeasureTest, SelectingAnAreaWhoseLabelIsEmptyShowsItsEnergy) {
  mark(areaMode().interaction(), 296, 284);
  auto peak = measured();
  // Moves the peak's energy to a round number, which makes the expected title exact: the format
  // keeps the decimal point even with no digits after it.
  putProperty(peak.get(), "Be", Variant(285.0));
  // Leaving area mode and coming back means that the peak found in the list below was selected by
  // the click and not left over from measuring.
  switchTo("Z");
  switchTo("A");
  // The chart has to be laid out before an energy can be turned into a pixel.
  laidOut();
  // 294.5 lies inside the range from 284 to 296 but away from its ends, and pressing and releasing
  // on the same pixel is a click rather than a drag.
  const QPoint inside = pixelOf(294.5, 2000);
  press(inside);
  release(inside);
  ASSERT_TRUE(list());
  EXPECT_EQ(static_cast<IDispatch*>(list()->pk().get()), peak.get());
  EXPECT_EQ(list()->windowTitle(), "285.");
}

TEST_F(MeasureTest, EndPointAvgIsReadAndAMissingValueWrittenBack) {
  // Starts from a missing value, for which measuring uses 1 and also stores it.
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration).deleteValue("EndPointAvg");
  mark(areaMode().interaction(), 296, 284);
  auto first = measured();
  EXPECT_EQ(endPointAvg(), "1");
  EXPECT_EQ(getProperty(groupOf(first.get()).get(), "NumEndPtsAveraged").toLong(), 1);
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration).writeDword("EndPointAvg", 3);
  // The setting is read at each measurement, so the new value counts without a restart.
  auto second = measured();
  EXPECT_EQ(getProperty(groupOf(second.get()).get(), "NumEndPtsAveraged").toLong(), 3);
}

// Missing, zero and unreadable values all count as 1 and are overwritten with it. A usable value
// is left as stored even when it is rounded for use: "2.5" is read as 2, half to even, and stays
// "2.5".
TEST_F(MeasureTest, EndPointAvgOfAnyStoredTypeAndZeroOrNothingWritesOne) {
  struct Case {
    const char* name;
    std::function<void(registry::Key&)> store;
    std::int16_t average;
    std::string after;
  };
  const Case cases[] = {
      {"missing", [](registry::Key& key) { key.deleteValue("EndPointAvg"); }, 1, "1"},
      {"text zero", [](registry::Key& key) { key.writeString("EndPointAvg", "0"); }, 1, "1"},
      {"number zero", [](registry::Key& key) { key.writeDword("EndPointAvg", 0); }, 1, "1"},
      {"no number", [](registry::Key& key) { key.writeString("EndPointAvg", "many"); }, 1, "1"},
      {"text", [](registry::Key& key) { key.writeString("EndPointAvg", "5"); }, 5, "5"},
      {"half-even text", [](registry::Key& key) { key.writeString("EndPointAvg", "2.5"); }, 2, "2.5"},
  };
  for (const Case& c : cases) {
    registry::Key key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration);
    // Each row sets the value itself, so the rows do not depend on what the one before wrote back.
    c.store(key);
    EXPECT_EQ(readEndPointAvg(), c.average) << c.name;
    EXPECT_EQ(endPointAvg(), c.after) << c.name;
  }
}

TEST_F(MeasureTest, UndoDeletesTheMeasurementAndItsEndMarks) {
  mark(areaMode().interaction(), 296, 284);
  // Background type 0 is the one that leaves end marks, so Undo has something to take away besides
  // the area.
  chooseBackground(0);
  measured();
  QTest::mouseClick(&el().button("UndoBtn"), Qt::LeftButton);
  EXPECT_EQ(groupCount(spectrum.get()), 0);
  EXPECT_FALSE(el().pk());
  EXPECT_FALSE(el().button("UndoBtn").isEnabled());
  auto* marks = com::implementationOf<EndMarkObject>(globals().ActiveEndMark.get());
  // The set itself stays after Undo with no marks in it, so a missing set would be a failure and
  // not a count of zero.
  ASSERT_TRUE(marks);
  EXPECT_EQ(marks->count(), 0u);
}

// Undo in either marking mode tells the host that the spectrum changed, so that the composition
// table drops the undone rows; the undone peak, selected again, selects nothing.
TEST_F(MeasureTest, UndoInEitherModeReachesTheHostAndTheUndonePeakSelectsNothing) {
  for (const char* code : {"A", "P"}) {
    // The area is measured in area mode in both rounds; the mode under test is entered afterwards.
    switchTo("A");
    mark(areaMode().interaction(), 296, 284);
    auto peak = measured();
    ASSERT_TRUE(peak) << code;
    switchTo(code);
    // Making the peak current puts it in the new mode's list, which Undo needs to know what to
    // delete.
    putProperty(control(), "CurrentPeak", Variant(peak.get()));
    ASSERT_TRUE(list()) << code;
    ASSERT_EQ(static_cast<IDispatch*>(list()->pk().get()), peak.get()) << code;
    // Listening starts after the measurement, so the changes recorded here come from the Undo.
    auto events = com::make<ViewerEvents>();
    events->follow(control());
    QTest::mouseClick(&list()->button("UndoBtn"), Qt::LeftButton);
    EXPECT_EQ(groupCount(spectrum.get()), 0) << code;
    ASSERT_FALSE(events->changes.empty()) << code << ": the host hears of the Undo";
    EXPECT_EQ(events->changes.back().after.query<IDispatch>(), spectrum) << code;
    // The test still holds the deleted peak, so the object is alive although it has left the
    // document. The list has to notice that and go back to its empty state.
    putProperty(control(), "CurrentPeak", Variant(peak.get()));
    EXPECT_FALSE(list()->pk()) << code << ": the undone peak is not held again";
    EXPECT_FALSE(list()->button("UndoBtn").isEnabled()) << code;
    EXPECT_EQ(list()->windowTitle(), "Element List") << code;
  }
}

TEST_F(MeasureTest, WithoutAMarkedRangeNothingIsMeasured) {
  dialogs.expectMsgBox("You must select an area before using this function.", ui::vbOK);
  measured();
  EXPECT_EQ(groupCount(spectrum.get()), 0);
  // Nothing pending means that the expected message was really shown.
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MeasureTest, ARangeOfFewerThanThreePointsIsRefusedAndNothingStored) {
  // Neighbouring points are 0.1 apart here: 290.0 to 290.0 is one point and 290.1 to 290.0 is two,
  // both refused. 290.2 to 290.0 has three and is accepted.
  for (const auto& [from, to] : {std::pair{290.0, 290.0}, std::pair{290.1, 290.0}}) {
    mark(areaMode().interaction(), from, to);
    dialogs.expectMsgBox("The area is too small to be measured.", ui::vbOK);
    EXPECT_FALSE(measured()) << from;
    EXPECT_EQ(groupCount(spectrum.get()), 0) << from;
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_FALSE(el().button("UndoBtn").isEnabled());
  }
  mark(areaMode().interaction(), 290.2, 290.0);
  EXPECT_TRUE(measured()) << "three points are a range";
  EXPECT_EQ(groupCount(spectrum.get()), 1);
}

TEST_F(MeasureTest, AClickOnTheCurveIsNoRangeToMeasure) {
  // Takes the counts at 290 so that the click lands on the curve itself, where it could be taken
  // for the start of a range.
  const QPoint at = pixelOf(290, twoPeaks()[indexAt(290)]);
  press(at);
  release(at);
  dialogs.expectMsgBox("You must select an area before using this function.", ui::vbOK);
  measured();
  EXPECT_EQ(groupCount(spectrum.get()), 0);
}

// The yellow end marks of a range measured without background, seen on the chart.
TEST_F(MeasureTest, BothEndsOfAQuicklyDraggedRangeAreDrawnWhereMarked) {
  globals().ActiveEndMark.reset();
  // A single move is sent at 287 and none at 283, as with a fast drag. The low end must therefore
  // come from the release and not from the last move.
  press(pixelOf(291, twoPeaks()[indexAt(291)]));
  move(pixelOf(287, twoPeaks()[indexAt(287)]));
  release(pixelOf(283, twoPeaks()[indexAt(283)]));
  chooseBackground(0);
  ASSERT_TRUE(measured());
  laidOut();
  const QImage drawn = chartWidget().grab().toImage();
  // The grabbed picture can have more pixels than the widget on a scaled screen. Dividing by this
  // factor brings its columns back to widget positions, the ones pixelOf gives.
  const double scale = drawn.width() / static_cast<double>(chartWidget().width());
  // The columns of the chart holding the marks' yellow.
  std::vector<int> columns;
  for (int x = 0; x < drawn.width(); ++x)
    for (int y = 0; y < drawn.height(); ++y)
      if (drawn.pixelColor(x, y) == QColor(255, 255, 0)) {
        // One yellow pixel is enough for a column, so the scan goes on to the next one.
        columns.push_back(static_cast<int>(std::lround(x / scale)));
        break;
      }
  ASSERT_FALSE(columns.empty()) << "no end mark drawn";
  for (double end : {291.0, 283.0}) {
    const int x = pixelOf(end, 0).x();
    EXPECT_TRUE(std::any_of(columns.begin(), columns.end(), [&](int c) { return std::abs(c - x) <= 1; }))
        << "no mark at " << end << " (x " << x << ") among " << ::testing::PrintToString(columns);
  }
  // A mark here would mean that the end was taken from the move in passing.
  const int middle = pixelOf(287, 0).x();
  EXPECT_FALSE(std::any_of(columns.begin(), columns.end(), [&](int c) { return std::abs(c - middle) <= 1; }))
      << "a mark where the pointer only passed";
}

TEST_F(MeasureTest, ThePinnedMiddleIsLookedUpWithoutTheShifts) {
  putProperty(spectrum.get(), "BEShift", Variant(1.0));
  laidOut();
  // With a shift of 1 the shown energies 297 and 285 are the stored 296 and 284, so the ends must
  // be found at the indexes of 296 and 284.
  mark(areaMode().interaction(), 297, 285);
  el().AddThird().setChecked(true);
  auto link = areaMode().interaction().markLink();
  // The pinned middle is not corrected for the shift: 290 is looked up as it stands, while the
  // ends are taken as shown.
  link->put_NibX(290);
  auto peak = measured();
  LONG expected = 0;
  com::ComPtr<IDispatch>(spectrum).query<ISpectrumDataset>()->IndexofBE(290, &expected);
  EXPECT_EQ(index(groupOf(peak.get()).get(), "MidBEIndex"), expected);
  EXPECT_EQ(index(groupOf(peak.get()).get(), "HighBEIndex"), indexAt(296)) << "the ends are shown energies";
  // Without a pinned middle the group stores the low end's index as its middle.
  el().AddThird().setChecked(false);
  auto unpinned = measured();
  auto group = groupOf(unpinned.get());
  EXPECT_EQ(index(group.get(), "MidBEIndex"), index(group.get(), "LowBEIndex"));
}

TEST_F(MeasureTest, ADepthProfileAsksBeforeItReplacesEveryCyclesAreas) {
  auto cycle = secondCycle(3001);
  // An area in the other cycle, whose group must survive the answer No and be replaced after Yes.
  auto kept = area(cycle.get(), indexAt(286), indexAt(288));
  const std::string question =
      "Measuring this area replaces the areas and fits of every cycle of this depth profile.  Do you want to "
      "continue?";
  mark(areaMode().interaction(), 296, 284);
  dialogs.expectMsgBox(question, ui::vbNo);
  measured();
  EXPECT_EQ(groupCount(spectrum.get()), 0) << "No changes nothing";
  ASSERT_EQ(groupCount(cycle.get()), 1);
  // Compares the object itself, so a deleted and rebuilt area with the same range would not pass.
  EXPECT_EQ(objectOf(objectOf(cycle.get(), "CompositionGroups").get(), "Item", {Variant(1)}).get(), kept.get());
  dialogs.expectMsgBox(question, ui::vbYes);
  measured();
  // After Yes both cycles hold exactly one area with the newly marked range, though the marking
  // was done on one of them.
  for (IDispatch* dataset : {spectrum.get(), cycle.get()}) {
    ASSERT_EQ(groupCount(dataset), 1);
    auto group = objectOf(objectOf(dataset, "CompositionGroups").get(), "Item", {Variant(1)});
    EXPECT_EQ(index(group.get(), "HighBEIndex"), indexAt(296));
    EXPECT_EQ(index(group.get(), "LowBEIndex"), indexAt(284));
  }
  EXPECT_EQ(dialogs.pending(), 0u);
}

// Marks as Find or a line assignment leave them: energy, atomic number and line.
void addMark(IDispatch* marks, double be, short atom, const char* line) {
  auto mark = com::createObject<IDispatch>("VornViewer.MarkDef");
  putProperty(mark.get(), "Be", Variant(be));
  putProperty(mark.get(), "Atom", Variant(atom));
  putProperty(mark.get(), "Chemid", Variant(line));
  callMethod(objectOf(marks, "MarkCol").get(), "Add", {Variant(mark.get())});
}

TEST_F(MeasureTest, ApplyLabelsTheMarks) {
  mark(areaMode().interaction(), 296, 284);
  auto peak = measured();
  auto label = objectOf(objectOf(peak.get(), "Annotations").get(), "Item", {Variant(1)});
  putProperty(label.get(), "Caption", Variant("C 1s"));
  // Measuring has already stored an unidentified AtomID, so it is removed before one for atom 6 is
  // added under the same name.
  callMethod(objectOf(peak.get(), "Properties").get(), "Remove", {Variant("AtomID")});
  callMethod(objectOf(peak.get(), "Properties").get(), "Add", {Variant("AtomID"), Variant("6:284.6")});
  auto marks = com::createObject<IDispatch>("VornViewer.DataMark");
  addMark(marks.get(), 290, 6, "C 1s");   // the peak's own element: nothing changes
  addMark(marks.get(), 291, 8, "O KLL");  // another element in the area: appended
  addMark(marks.get(), 282, 7, "N 1s");   // outside every area: a free label
  // Apply takes its marks from this global, so it has to be set before the click.
  globals().ActiveDataMark = marks;
  const long before = getProperty(objectOf(spectrum.get(), "Annotations").get(), "Count").toLong();
  QTest::mouseClick(&el().button("ApplyBtn"), Qt::LeftButton);
  // The mark at 290 has the peak's own atom 6 and adds nothing. The one at 291 lies in the area
  // with atom 8, so its line goes after a comma. The one at 282 is below 284 and becomes a label
  // of the spectrum.
  EXPECT_EQ(getProperty(label.get(), "Caption").toString(), "C 1s,O KLL");
  auto annotations = objectOf(spectrum.get(), "Annotations");
  ASSERT_EQ(getProperty(annotations.get(), "Count").toLong(), before + 1);
  // The collection counts from 1 and appends, so the new label stands at the old count plus one.
  auto free = objectOf(annotations.get(), "Item", {Variant(before + 1)});
  EXPECT_EQ(getProperty(free.get(), "Caption").toString(), "N 1s");
  EXPECT_DOUBLE_EQ(getProperty(free.get(), "BeCoord").toDouble(), 282);
  EXPECT_TRUE(getProperty(binding(free.get()).get(), "evtrack").toBool());
}

TEST_F(MeasureTest, APeakModeFitIsEditedInTheFitWindow) {
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  switchTo("P");
  ASSERT_EQ(el().ModeType(), "Peak");
  // The list holds a peak of the fitted group, which makes the measurement an edit of that group
  // and not a new fit.
  el().setPk(com::ComPtr<IDispatch>(peaksOf(group.get()).front()).query<IPeak>().get());
  mark(peakMode().interaction(), 296, 284);
  // The handler is set before measuring because the window is modal: measured() returns only after
  // the handler has closed it.
  dialogs.expectForm("FormSpectrumChild", [](ui::ModalDialog& shown) {
    QTest::mouseClick(dynamic_cast<QWidget&>(shown).findChild<QPushButton*>("BtnSaveFit"), Qt::LeftButton);
  });
  auto first = measured();
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_TRUE(first);
  auto edited = groupOf(first.get());
  const auto peaks = peaksOf(edited.get());
  // Both peaks of the fit come back, and the group count of 1 shows that the edited group took the
  // place of the old one.
  ASSERT_EQ(peaks.size(), 2u);
  for (const auto& peak : peaks) expectMeasuredFitPeak(peak.get());
  EXPECT_EQ(groupCount(spectrum.get()), 1);
}

TEST_F(MeasureTest, AFailedClosingStepStillMarksTheChangedDocument) {
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  switchTo("P");
  el().setPk(com::ComPtr<IDispatch>(peaksOf(group.get()).front()).query<IPeak>().get());
  mark(peakMode().interaction(), 296, 284);
  // Cleared after the setup, so that a dirty document at the end can come only from this
  // measurement.
  putProperty(control(), "DocDirty", Variant(false));
  dialogs.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
    // Locked while the window is open: the fit is kept, the dataset refuses its IsTemp.
    putProperty(spectrum.get(), "Locked", Variant(true));
    QTest::mouseClick(dynamic_cast<QWidget&>(shown).findChild<QPushButton*>("BtnSaveFit"), Qt::LeftButton);
  });
  dialogs.expectMsgBox("The area is too small to be measured.", ui::vbOK);
  measured();
  // Unlocked again before the checks. Both dirty flags must be set even though a later step was
  // refused, since the fit had already changed the spectrum.
  putProperty(spectrum.get(), "Locked", Variant(false));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(getProperty(control(), "DocDirty").toBool());
  EXPECT_TRUE(callMethod(objectOf(spectrum.get(), "Properties").get(), "Item", {Variant("isDirty")}).toBool());
  EXPECT_FALSE(el().elementButton(0).isVisibleTo(&el())) << "the list is not refreshed";
}

TEST_F(MeasureTest, APeakModeNewFitIsMadeInTheFitWindow) {
  switchTo("P");
  mark(peakMode().interaction(), 296, 284);
  dialogs.expectForm("FormSpectrumChild", [](ui::ModalDialog& shown) {
    auto& window = dynamic_cast<QWidget&>(shown);
    // The window is given a size and shown, and its events are run, so that the plot has its final
    // layout before its middle is worked out.
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    // A peak placed in the middle of the plot, where the marked range lies.
    QWidget* plot = window.findChild<QWidget*>("DrawingArea");
    // Inside the handler a failed ASSERT leaves the handler alone and not the test, so the checks
    // after measured() still run.
    ASSERT_TRUE(plot);
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->width() / 2, plot->height() / 2));
    QTest::mouseClick(window.findChild<QPushButton*>("BtnSaveFit"), Qt::LeftButton);
  });
  auto first = measured();
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_TRUE(first);
  auto group = groupOf(first.get());
  EXPECT_TRUE(getProperty(group.get(), "WasFitted").toBool());
  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 1u);
  // A new fit leaves its peak in the same state as an edited one: unidentified, with one label and
  // the index of its own energy.
  expectMeasuredFitPeak(peaks[0].get());
  EXPECT_TRUE(el().button("UndoBtn").isEnabled());
}

TEST_F(MeasureTest, TheFitWindowOpensAtTheSameSizeEachUse) {
  switchTo("P");
  std::vector<QSize> opened, withTable;
  for (int use = 0; use < 3; ++use) {
    mark(peakMode().interaction(), 296, 284);
    dialogs.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
      auto& window = dynamic_cast<QWidget&>(shown);
      // Taken as the window opens, before the peak table makes any difference to its size.
      opened.push_back(window.size());
      // The first click shows the peak table below the plot.
      QWidget* plot = window.findChild<QWidget*>("DrawingArea");
      ASSERT_TRUE(plot);
      QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->width() / 2, plot->height() / 2));
      withTable.push_back(window.size());
      QWidget* save = window.findChild<QPushButton*>("BtnSaveFit");
      // The lower right corner of the Save button, turned into window coordinates, must still be
      // inside the window once the table takes up room.
      EXPECT_TRUE(window.rect().contains(save->mapTo(&window, save->rect().bottomRight()))) << use;
      // Cancelling stores no group, so each use starts again as a new fit.
      QTest::mouseClick(window.findChild<QPushButton*>("ButtonCancelTable"), Qt::LeftButton);
    });
    measured();
    ASSERT_EQ(dialogs.pending(), 0u) << use;
  }
  ASSERT_EQ(opened.size(), 3u);
  // The first and the third use are compared, so a size carried over from one use to the next
  // would show up as a difference here.
  EXPECT_EQ(opened[2], opened[0]);
  EXPECT_EQ(withTable[2], withTable[0]);
}

TEST_F(MeasureTest, ANewFitEndingWithoutAGroupChangesNothing) {
  struct Case {
    const char* button;
    const char* message;  // null for none
  };
  switchTo("P");
  // There are two ways to end without a group. Cancel closes silently, while saving with no peak
  // placed reports that there are none; both leave the document and the Undo button as they were.
  for (const Case& c : {Case{"ButtonCancelTable", nullptr}, Case{"BtnSaveFit", "PerformPeakFit: No peaks"}}) {
    mark(peakMode().interaction(), 296, 284);
    dialogs.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
      QTest::mouseClick(dynamic_cast<QWidget&>(shown).findChild<QPushButton*>(c.button), Qt::LeftButton);
    });
    // The message is expected for the save alone, so the cancel round sets up no box.
    if (c.message) dialogs.expectMsgBox(c.message, ui::vbOK);
    measured();
    EXPECT_EQ(dialogs.pending(), 0u) << c.button;
    EXPECT_EQ(groupCount(spectrum.get()), 0) << c.button;
    EXPECT_FALSE(el().button("UndoBtn").isEnabled()) << c.button;
  }
}

}  // namespace
}  // namespace viewer::test
