/*
 * Checks how the control's AddSpectrum turns one row of an acquisition table into a spectrum. The
 * fixture builds a database with a single table, row() writes a complete record with chosen
 * columns changed or left Null, and addSpectrum() passes the open recordset to the control. The
 * tests then read the new spectrum's properties, or check that an aborted load shows its message
 * box and leaves no dataset behind.
 */
#include <gtest/gtest.h>

#include "ViewerTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/JetDdl.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"

namespace viewer::test {
namespace {

// A table of acquisition results with one row, positioned on it.
class AddSpectrumTest : public ViewerTest {
 protected:
  AddSpectrumTest() : viewer(makeViewer()) {
    std::filesystem::create_directories(fs::programFolder());
    database = dao::DBEngine::instance().CreateDatabase((fs::programFolder() / "scans.mdb").string());
    // No column is declared NOT NULL, so a test can leave a chosen one Null. The name with a space
    // needs its brackets here, but not as a key in row().
    dao::runDdl(*database,
                "CREATE TABLE scans (sCAN LONGBINARY, lbe DOUBLE, ww DOUBLE, scanlength LONG, Tag TEXT(50), id LONG, "
                "[project name] TEXT(50), Recipe TEXT(50), scriptlinenum LONG, comment TEXT(50), cbe DOUBLE, "
                "StartTime DATETIME, EndTime DATETIME, Res LONG, Xray LONG, XRayType TEXT(50), detectorwidth DOUBLE, "
                "SpotSize LONG, SpotType LONG, Sig YESNO, Dither YESNO, Hlin YESNO, NumScans LONG, EvStep DOUBLE, "
                "IsScanned YESNO, Method TEXT(50), Template TEXT(50));");
  }

  // The row with these values over a complete one; a Null value leaves the column Null.
  Variant row(std::map<std::string, Variant> changed = {}) {
    auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    // Four counts, matching the scanlength of 4 below. The engine packs them into the string form
    // that is stored in the binary column.
    Variant counts = countsOf({5, 6, 7, 8});
    com::Bstr packed;
    COM_CHECK(engine->ArrayToDAO(&counts, packed.out()));
    std::map<std::string, Variant> values{{"sCAN", Variant(packed)},
                                          {"lbe", Variant(850.0)},
                                          {"ww", Variant(20.0)},
                                          {"scanlength", Variant(4)},
                                          {"Tag", Variant("Ni2p")},
                                          {"id", Variant(7)},
                                          {"project name", Variant("P")},
                                          {"Recipe", Variant("R")},
                                          {"scriptlinenum", Variant(3)},
                                          {"comment", Variant("c")},
                                          {"cbe", Variant(860.0)},
                                          {"StartTime", Variant::fromDate(45000.5)},
                                          {"EndTime", Variant::fromDate(45000.75)},
                                          {"Res", Variant(2)},
                                          {"Xray", Variant(1486)},
                                          {"XRayType", Variant("Al")},
                                          {"detectorwidth", Variant(1.5)},
                                          {"SpotSize", Variant(400)},
                                          {"SpotType", Variant(2)},
                                          {"Sig", Variant(true)},
                                          {"Dither", Variant(false)},
                                          {"Hlin", Variant(true)},
                                          {"NumScans", Variant(12)},
                                          {"EvStep", Variant(0.5)},
                                          {"IsScanned", Variant(true)},
                                          {"Method", Variant("HiRes")},
                                          {"Template", Variant("T")}};
    // A changed value replaces the default of the same column, so a test names only what differs
    // from a complete row.
    for (auto& [column, value] : changed) values[column] = value;
    recordset = database->OpenRecordset("scans", dao::dbOpenDynaset);
    recordset->AddNew();
    // A Null value is skipped instead of written: the new record's column then simply stays Null.
    for (auto& [column, value] : values)
      if (!value.isNull()) recordset->Fields(column)->Value(value);
    recordset->Update();
    // After AddNew and Update the new record is not the current one in DAO, so the recordset has
    // to be moved onto it before the control reads it.
    recordset->MoveFirst();
    // The control takes an Automation object, so the recordset is wrapped. The member keeps the
    // recordset itself for the length of the test.
    return Variant(static_cast<IDispatch*>(dao::automationOf(recordset).get()));
  }

  // Both arguments go by reference, which is why the recordset is taken by value into a local
  // variable. The second stays an empty Variant. The result is null when the load was aborted.
  com::ComPtr<IDispatch> addSpectrum(Variant rs) {
    Variant visible;
    return objectOf(viewer.get(), "AddSpectrum", {Variant::byRef(&rs), Variant::byRef(&visible)});
  }
  long datasetCount() {
    return getProperty(objectOf(objectOf(viewer.get(), "cdoc").get(), "Datasets").get(), "Count").toLong();
  }

  com::ComPtr<_ViewCtl> viewer;
  std::shared_ptr<dao::Database> database;
  std::shared_ptr<dao::Recordset> recordset;
};

TEST_F(AddSpectrumTest, RowBecomesTheCurrentSpectrum) {
  auto spectrum = addSpectrum(row());
  ASSERT_TRUE(spectrum);
  EXPECT_EQ(objectOf(viewer.get(), "CSpectrum"), spectrum);
  EXPECT_EQ(datasetCount(), 1);
  struct Expected {
    const char* member;
    Variant value;
  };
  // Name joins Tag and id with a colon: Ni2p and 7 give "Ni2p:7". History joins project, recipe
  // and tag with colons, then puts the script line number 3 and "->" directly after the tag. Both
  // sides are compared as strings, so a property may have another numeric type than the literal
  // here.
  for (const Expected& e : {Expected{"Name", Variant("Ni2p:7")},
                            Expected{"ProjectName", Variant("P")},
                            Expected{"ExperimentName", Variant("R")},
                            Expected{"History", Variant("P:R:Ni2p3->")},
                            Expected{"Comment", Variant("c")},
                            Expected{"LowBe", Variant(850.0)},
                            Expected{"CenterBE", Variant(860.0)},
                            Expected{"Resolution", Variant(2)},
                            Expected{"Xray", Variant(1486)},
                            Expected{"XRayType", Variant("Al")},
                            Expected{"DetWidth", Variant(1.5)},
                            Expected{"SpotSize", Variant(400)},
                            Expected{"SpotType", Variant(2)},
                            Expected{"Sig", Variant(true)},
                            Expected{"Dither", Variant(false)},
                            Expected{"Hlin", Variant(true)},
                            Expected{"NScans", Variant(12)},
                            Expected{"DBe", Variant(0.5)},
                            Expected{"IsScanned", Variant(true)},
                            Expected{"Method", Variant("HiRes")},
                            Expected{"Template", Variant("T")},
                            Expected{"ScriptLineNumber", Variant(3)},
                            Expected{"Npts", Variant(4)},
                            Expected{"Cycle", Variant(0)},
                            Expected{"Visible", Variant(true)},
                            Expected{"IsTemp", Variant(true)}})
    EXPECT_EQ(getProperty(spectrum.get(), e.member).changedTo(VT_BSTR).toString(),
              e.value.changedTo(VT_BSTR).toString())
        << e.member;
  // The date is compared as its serial number, since its text form depends on the locale; .5 is
  // noon.
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "StartTime").changedTo(VT_R8).toDouble(), 45000.5);
  // DPoint counts from 0, so index 3 is the last of the counts 5, 6, 7, 8.
  EXPECT_EQ(getProperty(spectrum.get(), "DPoint", {Variant(3)}).toLong(), 8);
  // Drawn by the next hook-up only.
  EXPECT_FALSE(objectOf(spectrum.get(), "ObjectRef"));
}

TEST_F(AddSpectrumTest, NullNamePartsCountAsEmpty) {
  // One part is Null and the other an empty string, and both leave their place empty while the
  // separators stay: "P", an empty recipe, an empty tag and 3 give "P::3->".
  auto spectrum = addSpectrum(row({{"Tag", Variant::null()}, {"Recipe", Variant("")}}));
  ASSERT_TRUE(spectrum);
  EXPECT_EQ(getProperty(spectrum.get(), "Name").toString(), ":7");
  EXPECT_EQ(getProperty(spectrum.get(), "History").toString(), "P::3->");
}

TEST_F(AddSpectrumTest, RowWithoutCountsIsNotLoaded) {
  // Missing counts have a message of their own, apart from the general load error. The load stops
  // with no dataset added and no current spectrum set.
  dialogs.expectMsgBox("This scan does not have any data.  Load aborted.", ui::vbOK);
  EXPECT_FALSE(addSpectrum(row({{"sCAN", Variant::null()}})));
  EXPECT_EQ(datasetCount(), 0);
  EXPECT_FALSE(objectOf(viewer.get(), "CSpectrum"));
  // Nothing pending means that the expected box was really shown.
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(AddSpectrumTest, NullValueAbortsTheLoad) {
  // Unlike Tag, a Null comment is an error. The expected text ends at the opening quote because
  // the description of the error follows it.
  dialogs.expectMsgBox("An error occured during the load of a template.  The error was '", ui::vbOK);
  EXPECT_FALSE(addSpectrum(row({{"comment", Variant::null()}})));
  EXPECT_EQ(datasetCount(), 0);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(AddSpectrumTest, NoRecordsetAbortsTheLoad) {
  dialogs.expectMsgBox("An error occured during the load of a template.", ui::vbOK);
  // A plain string in place of the recordset object ends in the same message box and a null
  // result, not in an error for the caller.
  EXPECT_FALSE(addSpectrum(Variant("scans")));
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(AddSpectrumTest, VisibleMayBeLeftOut) {
  Variant rs = row();
  // Only the recordset is passed here, so the call has one argument where addSpectrum() gives two.
  EXPECT_TRUE(objectOf(viewer.get(), "AddSpectrum", {Variant::byRef(&rs)}));
}

}  // namespace
}  // namespace viewer::test
