/*
 * Drives the composition table through its dispatch methods and through viewer events, then reads
 * cells, formulas, names and lists back, mainly from sheet 2, where fitted peaks start at row 2.
 * The fixture makes its spectrum current before a test body runs. A test gives that spectrum
 * fitted groups and lets show(), a redraw method or an event fill the sheets. Sheet and list state
 * carries over between the steps of one test, so their order matters.
 */
#include "ComptblTest.h"
#include "sheet/Book.h"

namespace viewer::comptbl::test {
namespace {

class PeaksSheetTest : public ComptblTest {
 protected:
  PeaksSheetTest() : spectrum(makeDataset(viewer.doc.get(), 280, 600)) { viewer.current = spectrum; }

  com::ComPtr<ISpectrumDataset> spectrum;
};

// Rows run on across groups: two peaks take rows 2 and 3, the empty group takes none, and the
// third group's peak lands in row 4 under the name Comp3. Percent formulas refer to these names,
// so a shifted number would divide by another group's sum.
TEST_F(PeaksSheetTest, GroupsAreNamedByTheirPlaceAndAnEmptyOneUsesUpItsNumber) {
  fittedGroup(spectrum.get(), {285.0, 286.5});
  fittedGroup(spectrum.get(), {});
  fittedGroup(spectrum.get(), {288.9});
  show();
  auto& b = object().book();
  EXPECT_EQ(b.definedName("Comp1"), "$H$2:$H$3");
  EXPECT_EQ(b.definedName("Comp2"), "");
  EXPECT_EQ(b.definedName("Comp3"), "$H$4");
  EXPECT_EQ(b.definedName("NormPeaks"), "$I$1:$I$16384");
  EXPECT_EQ(b.definedName("AreasPeaks"), "$H$1:$H$16384");
  const auto& spans = object().lists().groupRowSpans;
  // Three groups give four entries because a group's span sits at its own number, which makes
  // spans[2] the empty second group. Its first row is 4, the row the next group then uses, with a
  // count of 0.
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[2].firstRow, 4);
  EXPECT_EQ(spans[2].count, 0);
  EXPECT_EQ(formula(2, 4, 14), "100*H4/SUM(Comp3)");
  EXPECT_EQ(formatted(2, 4, 14), "100.000");
  EXPECT_EQ(formula(2, 2, 15), "100*I2/SUM(NormPeaks)");
  // Shares within the first group: 1000 and 2000.
  EXPECT_NEAR(number(2, 2, 14), 100.0 / 3, 1e-9);
  EXPECT_EQ(text(2, 3, 4), "P2");
}

// The lists must be replaced and not appended to by a rebuild; otherwise the three peaks would be
// counted again and peakRows would grow past 3.
TEST_F(PeaksSheetTest, TwoRebuildsKeepOnePeakPerRow) {
  fittedGroup(spectrum.get(), {285.0, 286.5});
  fittedGroup(spectrum.get(), {288.9});
  show();
  callMethod(tableDispatch(), "RedrawComptable");
  callMethod(tableDispatch(), "RedrawPeaks");
  const auto& rows = object().lists().peakRows;
  ASSERT_EQ(rows.size(), 3u);
  for (long r = 2; r <= 4; ++r) {
    double be = 0;
    // peakRows starts at 0 while peaks start at sheet row 2, so the peak of row r is entry r - 2.
    // Column 1 repeats the row number.
    COM_CHECK(rows[static_cast<std::size_t>(r - 2)]->get_Be(&be));
    EXPECT_DOUBLE_EQ(number(2, r, 7), be) << r;
    EXPECT_EQ(number(2, r, 1), r);
  }
}

TEST_F(PeaksSheetTest, AcquisitionTimeFollowsTheScanAndLeavesAnOverflowEmpty) {
  fittedGroup(spectrum.get(), {285.0});
  show();
  EXPECT_EQ(number(2, 2, 22), 25);
  COM_CHECK(spectrum->put_IsScanned(VARIANT_FALSE));
  callMethod(tableDispatch(), "RedrawPeaks");
  EXPECT_EQ(number(2, 2, 22), 1);
  // 100000 ms times 30000 scans is 3,000,000,000, above the 2,147,483,647 a signed 32-bit number
  // can hold. The time cell must then be blank while the rest of the row, such as the area of
  // 1000, is still written.
  COM_CHECK(spectrum->put_DwellMs(100000));
  COM_CHECK(spectrum->put_NScans(30000));
  callMethod(tableDispatch(), "RedrawPeaks");
  EXPECT_EQ(text(2, 2, 22), "");
  EXPECT_EQ(text(2, 2, 8), "1000");
}

TEST_F(PeaksSheetTest, EverySheetIsProtectedAfterARebuildAndAfterAFailedOne) {
  auto group = fittedGroup(spectrum.get(), {285.0});
  show();
  auto& b = object().book();
  for (const sheet::Sheet& each : b.sheets()) EXPECT_TRUE(each.isProtected) << each.name;
  // userMayEdit answers for the current sheet, so sheet 2 is chosen first. Columns 2 and 4, the
  // include mark and the peak name, stay open to the user; the area in column 8 does not.
  b.setSheet(2);
  EXPECT_TRUE(b.userMayEdit(2, 2));
  EXPECT_TRUE(b.userMayEdit(2, 4));
  EXPECT_FALSE(b.userMayEdit(2, 8));
  // A group the spectrum no longer holds has no spectrum to read its shift from.
  b.setSheet(1);
  com::ComPtr<ICompositionGroupCollection> groups;
  COM_CHECK(spectrum->get_CompositionGroups(groups.out()));
  COM_CHECK(groups->Remove(group.get()));
  // The error has to reach the caller, yet the rebuild must still protect the sheets again and
  // return to sheet 1, which was current before it began.
  EXPECT_THROW(callMethod(tableDispatch(), "RedrawPeaks"), com::ComError);
  for (const sheet::Sheet& each : b.sheets()) EXPECT_TRUE(each.isProtected) << each.name;
  EXPECT_EQ(b.sheet(), 1);
}

TEST_F(PeaksSheetTest, ExcludedPeaksStillCountInTheAtomicPercent) {
  auto group = fittedGroup(spectrum.get(), {285.0, 286.5});
  com::ComPtr<IPeakList> peaks;
  COM_CHECK(group->get_Peaks(peaks.out()));
  com::ComPtr<IPeak> second;
  // Items count from 1, so 2 is the later peak, with area 2000. Marking it N leaves it in the sum:
  // the first peak keeps 1000 of 3000, where dropping the other would give it 100 percent.
  COM_CHECK(peaks->get_Item(2, second.out()));
  COM_CHECK(second->put_IsIncluded(VARIANT_FALSE));
  show();
  EXPECT_EQ(text(2, 3, 2), "N");
  EXPECT_NEAR(number(2, 2, 15) + number(2, 3, 15), 100, 1e-9);
  EXPECT_NEAR(number(2, 2, 15), 100.0 / 3, 1e-9);
}

TEST_F(PeaksSheetTest, EventsKeepTheListsBeforeAndAfterTheDatabase) {
  // A table without a program database has its lists already.
  auto bare = com::createObject<_Comptbl>("VornViewer.Comptbl");
  auto& early = *static_cast<ComptblObject*>(bare.get());
  com::invokeByName(static_cast<IDispatch*>(bare.get()), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(viewer.dispatch())});
  auto group = fittedGroup(spectrum.get(), {285.0});
  EXPECT_EQ(__ViewCtlFire::CompGroupAdded(viewer.events(), group.get()), S_OK);
  // The event alone puts the group in the list, although this table was never given a program
  // database.
  EXPECT_EQ(early.lists().groups.size(), 1u);

  com::invokeByName(tableDispatch(), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(viewer.dispatch())});
  EXPECT_EQ(__ViewCtlFire::CompGroupAdded(viewer.events(), group.get()), S_OK);
  EXPECT_EQ(text(2, 2, 8), "1000");
  auto area = measureArea(spectrum.get(), 110, 80, 50);
  EXPECT_EQ(__ViewCtlFire::AddAreaPeak(viewer.events(), area.get()), S_OK);
  EXPECT_EQ(text(1, 2, 1), "2");
  // Removing every area empties the list without a redraw.
  EXPECT_EQ(__ViewCtlFire::AreasRemoved(viewer.events()), S_OK);
  EXPECT_TRUE(object().lists().areas.empty());
  EXPECT_EQ(text(1, 2, 1), "2");
  EXPECT_EQ(__ViewCtlFire::CompsRemoved(viewer.events()), S_OK);
  EXPECT_EQ(text(2, 2, 8), "");
  // A change of spectrum rebuilds the lists from it.
  EXPECT_EQ(__ViewCtlFire::SpectrumChanged(viewer.events(), nullptr, spectrum.get()), S_OK);
  // The removal events changed the table and not the spectrum, which still holds its group and its
  // area, so both come back.
  EXPECT_EQ(object().lists().groups.size(), 1u);
  EXPECT_EQ(object().lists().areas.size(), 1u);
}

}  // namespace
}  // namespace viewer::comptbl::test

namespace viewer::comptbl::test {
namespace {

TEST_F(PeaksSheetTest, FollowsTheViewerControlsEvents) {
  fittedGroup(spectrum.get(), {285.0});
  auto control = makeViewer();
  IDispatch* real = static_cast<IDispatch*>(control.get());
  com::invokeByName(real, "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(viewer.doc.get()))});
  // The table has to be connected before CSpectrum is set, or it would miss the event that
  // announces the new spectrum.
  com::invokeByName(tableDispatch(), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(real)});
  com::invokeByName(real, "CSpectrum", DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(spectrum.get()))});
  EXPECT_EQ(text(2, 2, 8), "1000") << "the new current spectrum's fitted group";
  auto area = measureArea(spectrum.get(), 110, 80, 50);
  Variant measured(static_cast<IDispatch*>(area.get()));
  callMethod(real, "AdviseNewAreaPeak", {Variant::byRef(&measured)});
  ASSERT_EQ(object().lists().areas.size(), 1u);
  EXPECT_EQ(text(1, 2, 1), "2");
  // The area has not been identified, and column 26, the Z that the sensitivity formula multiplies
  // by, shows 0 and not a blank.
  EXPECT_EQ(text(1, 2, 26), "0");
}

}  // namespace
}  // namespace viewer::comptbl::test
