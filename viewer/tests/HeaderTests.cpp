/*
 * Puts and gets the control's header properties by name through IDispatch and checks what arrives.
 * One table of cases feeds three parameterized tests: no current spectrum, a new spectrum, and a
 * locked spectrum, so a row states a property's behaviour in all three situations. The tests after
 * the table look at values that are kept in more than one place, namely the control itself, the
 * current dataset and its property list, and at conversions a single row can't express. Each test
 * starts from the viewer the fixture makes and creates or clears the spectrum itself.
 */
#include <gtest/gtest.h>

#include "ViewerTest.h"
#include "viewer/Helpers.h"

namespace viewer::test {
namespace {

enum class Without { Empty, Raises };
// What a let does while the spectrum is locked. Unchanged drops the value silently, Raises drops
// it with an error, Box drops it after a message box and without an error, and Written stores it
// in spite of the lock.
enum class WhenLocked { Unchanged, Raises, Box, Written };

struct HeaderCase {
  const char* name;
  Variant value;     // let on a spectrum
  // Differs from value where the control converts: Dither takes "1" and reads "True", GroupID
  // takes the text "2001" and reads a number.
  Variant readBack;  // get afterwards
  // kRaises here means that the get itself must fail; it is not a value to compare with.
  Variant empty;     // get without a spectrum
  // Empty means that the let passes without an error.
  Without letWithout;
  WhenLocked locked;
};

// A marker for the empty column. As an error variant it can't be mistaken for the texts, numbers
// and empty variants of the other rows.
const Variant kRaises = Variant::error(DISP_E_EXCEPTION);

class HeaderTest : public ViewerTest {
 protected:
  HeaderTest() : viewer(makeViewer()) {}
  IDispatch* control() const { return viewer.get(); }
  // Read anew on each call, so it follows NewSpectrum and DocClear.
  com::ComPtr<IDispatch> current() { return getProperty(control(), "CSpectrum").pdispVal; }
  // Turns a call into a number: 0 when it passes, the error's VB number when it raises, and -1
  // when the error has no such number, so a failure never looks like success. Exceptions other
  // than ComError go on to the test framework.
  long vbErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& error) { return error.vbNumber() ? error.vbNumber() : -1; }
    return 0;
  }
  com::ComPtr<_ViewCtl> viewer;
};

class HeaderProperties : public HeaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderProperties, WithoutSpectrum) {
  const HeaderCase& c = GetParam();
  // Leaves the control without a current spectrum, whatever the fixture's viewer started with.
  callMethod(control(), "DocClear");
  if (c.empty == kRaises) {
    EXPECT_EQ(vbErrorOf([&] { getProperty(control(), c.name); }), 10505);
  } else {
    EXPECT_EQ(getProperty(control(), c.name), c.empty);
  }
  const long error = vbErrorOf([&] { putProperty(control(), c.name, c.value); });
  // Rows with Empty demand exactly 0, so any error from the let fails them.
  EXPECT_EQ(error, c.letWithout == Without::Raises ? 10505 : 0);
}

TEST_P(HeaderProperties, OnTheCurrentSpectrum) {
  const HeaderCase& c = GetParam();
  callMethod(control(), "NewSpectrum");
  putProperty(control(), c.name, c.value);
  EXPECT_EQ(getProperty(control(), c.name), c.readBack);
  // Setting a header value must not mark the document as changed, and must not leave an isDirty
  // entry in the dataset's own list either.
  EXPECT_EQ(getProperty(control(), "DocDirty").toBool(), false);
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(current().query<ISpectrumDataset>()->get_Properties(properties.out()));
  Variant entry;
  EXPECT_FALSE(TryGetProperty(properties.get(), "isDirty", entry));
}

TEST_P(HeaderProperties, OnALockedSpectrum) {
  const HeaderCase& c = GetParam();
  callMethod(control(), "NewSpectrum");
  // Taken before the lock and the let, since a dropped let has to leave exactly this value.
  const Variant before = getProperty(control(), c.name);
  putProperty(current().get(), "Locked", Variant(true));
  // Queued before the let because the box comes up inside that call. The check of pending() at the
  // end then proves that it was shown.
  if (c.locked == WhenLocked::Box) dialogs.expectMsgBox("Vorn Viewer,ViewCtl,", ui::vbOK);
  const long error = vbErrorOf([&] { putProperty(control(), c.name, c.value); });
  // Any error number counts here; the rows tell only whether the let raises.
  EXPECT_EQ(error != 0, c.locked == WhenLocked::Raises);
  putProperty(current().get(), "Locked", Variant(false));
  if (c.locked == WhenLocked::Written)
    EXPECT_EQ(getProperty(control(), c.name), c.readBack);
  else
    EXPECT_EQ(getProperty(control(), c.name), before);
  EXPECT_EQ(dialogs.pending(), 0u);
}

// The row's name becomes the test's name, so names must be unique and made of letters, digits and
// underscores. DwellMs shows a half going to the even whole number: 2.5 reads back as 2, and a
// later test puts 3.5 and finds 4.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderProperties,
    ::testing::Values(
        HeaderCase{"experiment", Variant("Exp"), Variant("Exp"), Variant(""), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"comment", Variant("None Entered"), Variant("None Entered"), Variant(""), Without::Empty,
                   WhenLocked::Unchanged},
        HeaderCase{"Recipe", Variant("R1"), Variant("R1"), Variant(""), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"SFunction", Variant("f"), Variant("f"), Variant(""), Without::Raises, WhenLocked::Written},
        HeaderCase{"SOperator", Variant("ann"), Variant("ann"), Variant(""), Without::Raises, WhenLocked::Unchanged},
        HeaderCase{"Method", Variant("HiRes"), Variant("HiRes"), Variant(""), Without::Raises, WhenLocked::Unchanged},
        HeaderCase{"Xray", Variant(2), Variant(2), kRaises, Without::Raises, WhenLocked::Box},
        HeaderCase{"XRayType", Variant("Al"), Variant("Al"), kRaises, Without::Raises, WhenLocked::Box},
        HeaderCase{"DetWidth", Variant(6.5), Variant(6.5), Variant(0.0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"Sig", Variant("true"), Variant("True"), Variant(""), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"Dither", Variant("1"), Variant("True"), Variant(""), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"Hlin", Variant("False"), Variant("False"), Variant(""), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"DwellMs", Variant(2.5), Variant(2.0), Variant(0.0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"IsScanned", Variant(false), Variant(false), Variant(false), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"LowBE", Variant(280.0), Variant(280.0), Variant(0.0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"CenterBE", Variant(285.0), Variant(285.0), Variant(0.0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"nscans", Variant(4), Variant(4), Variant(0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"SpotSize", Variant(3), Variant(3), Variant(0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"Resolution", Variant(5), Variant(5), Variant(0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"EvStep", Variant(0.25), Variant(0.25), Variant(0.0), Without::Empty, WhenLocked::Unchanged},
        HeaderCase{"ScriptLineNumber", Variant(short{12}), Variant(short{12}), Variant(short{0}), Without::Empty,
                   WhenLocked::Raises},
        HeaderCase{"cycle", Variant(short{3}), Variant(short{3}), Variant(short{0}), Without::Empty,
                   WhenLocked::Raises},
        HeaderCase{"RegName", Variant("C1s"), Variant("C1s"), Variant(""), Without::Empty, WhenLocked::Raises},
        HeaderCase{"GroupID", Variant("2001"), Variant(2001), Variant(), Without::Empty, WhenLocked::Raises},
        HeaderCase{"Spectrum", Variant("C1s:1"), Variant("C1s:1"), Variant(""), Without::Empty, WhenLocked::Raises},
        HeaderCase{"Template", Variant("HiRes1"), Variant("HiRes1"), Variant(), Without::Empty, WhenLocked::Raises},
        HeaderCase{"Color", Variant(255), Variant(255), Variant(0), Without::Empty, WhenLocked::Written},
        HeaderCase{"SrcEnergy", Variant(1486.6), Variant(1486.6), Variant(0.0), Without::Empty, WhenLocked::Written},
        HeaderCase{"SenFactorExp", Variant(0.6), Variant(0.6), Variant(), Without::Empty, WhenLocked::Raises},
        HeaderCase{"IsTemp", Variant(true), Variant(true), Variant(), Without::Empty, WhenLocked::Raises}),
    [](const auto& info) { return std::string(info.param.name); });

// The control keeps project and user itself: they can be set with no spectrum there, and they
// outlast the making of a new document and spectrum.
TEST_F(HeaderTest, ProjectAndUserAreKeptWithoutSpectrum) {
  callMethod(control(), "DocClear");
  putProperty(control(), "project", Variant("Steel"));
  putProperty(control(), "user", Variant("ann"));
  // The empty texts must not replace the project set above; the new spectrum still gets "Steel" as
  // its ProjectName.
  callMethod(control(), "NewDocObj", {Variant(""), Variant(""), Variant(""), Variant("")});
  callMethod(control(), "NewSpectrum");
  EXPECT_EQ(getProperty(current().get(), "ProjectName").toString(), "Steel");
  EXPECT_EQ(getProperty(control(), "project").toString(), "Steel");
  putProperty(control(), "user", Variant("bob"));
  // The operator belongs to the spectrum and the user to the control, so "carl" must not overwrite
  // "bob".
  putProperty(control(), "SOperator", Variant("carl"));
  EXPECT_EQ(getProperty(current().get(), "SOperator").toString(), "carl");
  EXPECT_EQ(getProperty(control(), "user").toString(), "bob");
}

TEST_F(HeaderTest, CountsWidthAndCycle) {
  callMethod(control(), "NewSpectrum");
  // 40000 points are more than a signed 16-bit count can hold (32767), so npts has to be wider
  // than that.
  putProperty(current().get(), "Data",
              Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(40000, 1)).Detach()));
  EXPECT_EQ(getProperty(control(), "npts").toLong(), 40000);
  // A let of npts passes but changes nothing; the count follows from the data.
  putProperty(control(), "npts", Variant(5));
  EXPECT_EQ(getProperty(current().get(), "Npts").toLong(), 40000);
  putProperty(current().get(), "Data",
              Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(201, 1)).Detach()));
  putProperty(current().get(), "DBe", Variant(0.5));
  // The width is points times step, 201 * 0.5 = 100.5, and not the 200 intervals between the
  // points, which would give 100. The let that follows is ignored, as the width is derived.
  EXPECT_DOUBLE_EQ(getProperty(control(), "WindowWidth").toDouble(), 100.5);
  putProperty(control(), "WindowWidth", Variant(3.0));
  EXPECT_DOUBLE_EQ(getProperty(control(), "WindowWidth").toDouble(), 100.5);
  // Steps of zero and below are dropped without an error, so the 0.5 set through the dataset's DBe
  // stays.
  for (double step : {0.0, -1.0}) putProperty(control(), "EvStep", Variant(step));
  EXPECT_DOUBLE_EQ(getProperty(control(), "EvStep").toDouble(), 0.5);
  // The control reports a cycle of 501 as 0 while the dataset keeps 501; 500 still comes through
  // unchanged.
  putProperty(current().get(), "Cycle", Variant(501));
  EXPECT_EQ(getProperty(control(), "cycle").toLong(), 0);
  EXPECT_EQ(getProperty(current().get(), "Cycle").toLong(), 501);
  putProperty(current().get(), "Cycle", Variant(500));
  EXPECT_EQ(getProperty(control(), "cycle").toLong(), 500);
  putProperty(control(), "DwellMs", Variant(3.5));
  EXPECT_EQ(getProperty(current().get(), "DwellMs").toLong(), 4);
}

TEST_F(HeaderTest, EntriesOfThePropertyList) {
  callMethod(control(), "NewSpectrum");
  // Fetched once and used to the end: later puts through the control must show up in this same
  // list object.
  auto properties = getProperty(current().get(), "Properties");
  EXPECT_DOUBLE_EQ(getProperty(control(), "SrcEnergy").toDouble(), 0);
  // The entry looked at after the read is a whole-number zero, although SrcEnergy also takes
  // fractions such as 1486.6.
  EXPECT_EQ(getProperty(properties.pdispVal, "Item", {Variant("SrcEnergy")}).type(), VT_I4);
  EXPECT_DOUBLE_EQ(getProperty(control(), "EtchTime").toDouble(), 0);
  // Stored as a date but read as a plain number of days: 0.25 is six hours.
  putProperty(control(), "EtchTime", Variant::fromDate(0.25));
  EXPECT_EQ(getProperty(properties.pdispVal, "Item", {Variant("EtchTime")}).type(), VT_DATE);
  EXPECT_DOUBLE_EQ(getProperty(control(), "EtchTime").toDouble(), 0.25);
  // An entry put straight into the list is seen by region but not by RegName, so the two read from
  // different places.
  callMethod(properties.pdispVal, "Add", {Variant("Region"), Variant("O1s")});
  EXPECT_EQ(getProperty(control(), "region").toString(), "O1s");
  EXPECT_EQ(getProperty(control(), "RegName").toString(), "");
  // A let of region has to reach both the dataset's Region and the list entry, or the two would
  // disagree.
  putProperty(control(), "region", Variant("C1s"));
  EXPECT_EQ(getProperty(current().get(), "Region").toString(), "C1s");
  EXPECT_EQ(getProperty(properties.pdispVal, "Item", {Variant("Region")}).toString(), "C1s");
  // Text that is no truth value is stored as "False" instead of raising.
  putProperty(control(), "Sig", Variant("maybe"));
  EXPECT_EQ(getProperty(control(), "Sig").toString(), "False");
}

// Either form of date comes back as month/day/year on a 12-hour clock, with no leading zero on the
// hour: 08:30:05 becomes 8:30:05 AM.
TEST_F(HeaderTest, AcquisitionDateIsOneFixedText) {
  callMethod(control(), "NewSpectrum");
  putProperty(control(), "SDateAquired", Variant("2026-12-18 08:30:05"));
  EXPECT_EQ(getProperty(control(), "SDateAquired").toString(), "12/18/2026 8:30:05 AM");
  putProperty(control(), "SDateAquired", Variant("12/18/2026 8:30:05 PM"));
  EXPECT_EQ(getProperty(control(), "SDateAquired").toString(), "12/18/2026 8:30:05 PM");
}

}  // namespace
}  // namespace viewer::test
