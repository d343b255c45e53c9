/*
 * Tests the region rules on their own and then the depth-profile editor over a project database.
 * The editor tests act as a user would, by typing, clicking buttons and editing cells, and then
 * read the database back. Expected messages are queued on dialogs before the action that raises
 * them, and pending() being 0 shows that they all appeared. The regions are mostly read through
 * the query that the depth-profile run uses, so the tests also cover what the run will see.
 */
#include <gtest/gtest.h>

#include "EditorTest.h"
#include "dao/QueryDef.h"
#include "data/Navigator.h"
#include "grid/Sheet.h"
#include "registry/Key.h"
#include "vorntemplates/RegionRules.h"
#include "vorntemplates/frmDepthProfile.h"

namespace vorntemplates {
namespace {

using Texts = std::vector<std::string>;
using test::Stored;
using Grid = frmDepthProfile;

const char* const kInvalid = "Resolution entered is not a valid entry";

// The values cover different paths: 1, 4 and 5 need rounding to two places, 2 is stored as a
// number instead of text, and 3 is left out so that its width comes back as 0.
void setWidths() {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  key.writeString("DetWidthRes1", "3.641179");
  key.writeDword("DetWidthRes2", 9);
  key.writeString("DetWidthRes4", "1.006");
  key.writeString("DetWidthRes5", "12.346");
}

class RegionRulesTest : public ::testing::MachineRootTest {
 protected:
  RegionRulesTest() { setWidths(); }
  std::optional<RegionFault> check(const std::vector<RegionRow>& rows) {
    // Passes the script host's time conversion in as the converter, so the rows are checked with
    // the host's reading of a time.
    return checkRegionRows(rows, [this](std::string& time, bool& error, std::string& message) {
      return host.Time_Sec_Convert(time, error, message);
    });
  }
  vorncore::testing::RecordingScriptHost host;
  ui::ScriptedDialogs dialogs;
};

TEST_F(RegionRulesTest, WidthsComeFromTheConfigurationAndStepsFromTheTable) {
  struct Case {
    short res;
    double width;
    double step;
  };
  // Resolutions 1 to 5 are valid and 6 and 0 lie just outside. Resolution 3 has a step from the
  // table but no configured width.
  for (const Case& c : {Case{1, 3.64, 0.065}, Case{2, 9, 0.1}, Case{3, 0, 0.2}, Case{4, 1.01, 0.4},
                        Case{5, 12.35, 0.065}, Case{6, 0, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.res);
    // Both lookups check the resolution for themselves, so a bad one shows the message twice.
    if (c.res < 1 || c.res > 5) dialogs.expectMsgBox(kInvalid, ui::vbOK).expectMsgBox(kInvalid, ui::vbOK);
    EXPECT_DOUBLE_EQ(DetWidthForRes(c.res), c.width);
    EXPECT_DOUBLE_EQ(EvStepForRes(c.res), c.step);
    // Checked inside the loop, so that a missing message is reported for the resolution that
    // caused it.
    EXPECT_EQ(dialogs.pending(), 0u);
  }
}

TEST_F(RegionRulesTest, TheCheckStopsAtTheFirstEntryOutOfSpecification) {
  // Lies just inside the limits: -49.9 is above -50, 1485.9 below 1486, 4.99 below 5, and 5.4
  // rounds to resolution 5.
  const RegionRow good{-49.9, 1485.9, "1:30", 5.4, 4.99, true};
  // Copies the good row and changes it, so that a fault can come only from the change.
  auto with = [&](auto change) {
    RegionRow row = good;
    change(row);
    return row;
  };
  struct Case {
    const char* what;
    std::vector<RegionRow> rows;
    std::optional<std::string> entry;
    long row;
  };
  // An empty entry means that the rows pass. The bounds themselves must fail, as with -50 and 1500
  // for CBE. Halves round to the even number, so 5.5 becomes 6 and 0.5 becomes 0, both outside 1
  // to 5. The time fault sits in the second row to show that rows count from 1.
  const Case cases[] = {
      {"no rows", {}, std::nullopt, 0},
      {"at the inner bounds",
       {good, with([](RegionRow& r) {
          r.CBE = 1499.9;
          r.ScansTime = "90";
        })},
       std::nullopt,
       0},
      {"CBE -50", {with([](RegionRow& r) { r.CBE = -50.0; })}, "CBE", 1},
      {"CBE 1500", {with([](RegionRow& r) { r.CBE = 1500.0; })}, "CBE", 1},
      {"CBE missing", {with([](RegionRow& r) { r.CBE = com::Variant::null(); })}, "CBE", 1},
      {"WW 1486", {with([](RegionRow& r) { r.WW = 1486.0; })}, "WW", 1},
      {"WW 0", {with([](RegionRow& r) { r.WW = 0.0; })}, "WW", 1},
      {"time text", {good, with([](RegionRow& r) { r.ScansTime = "abc"; })}, "Scan/Time", 2},
      {"no time", {with([](RegionRow& r) { r.ScansTime = com::Variant::null(); })}, "Scan/Time", 1},
      {"Res 6", {with([](RegionRow& r) { r.Res = 6.0; })}, "Res", 1},
      {"Res 5.5 rounds to 6", {with([](RegionRow& r) { r.Res = 5.5; })}, "Res", 1},
      {"Res 0.5 rounds to 0", {with([](RegionRow& r) { r.Res = 0.5; })}, "Res", 1},
      {"step 5", {with([](RegionRow& r) { r.EvStep = 5.0; })}, "ev/stp", 1},
      {"no step", {with([](RegionRow& r) { r.EvStep = com::Variant::null(); })}, "ev/stp", 1},
      {"unscanned without a step",
       {with([](RegionRow& r) {
         // The missing step is accepted here because the row is not scanned; the case before it
         // has the same gap on a scanned row and fails.
         r.scanned = false;
         r.EvStep = com::Variant::null();
       })},
       std::nullopt,
       0},
      {"CBE before WW", {good, good, with([](RegionRow& r) { r.CBE = r.WW = 2000.0; })}, "CBE", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = check(c.rows);
    ASSERT_EQ(fault.has_value(), c.entry.has_value());
    // Cases that pass have no entry or row to compare.
    if (!fault) continue;
    EXPECT_EQ(fault->entry, *c.entry);
    EXPECT_EQ(fault->row, c.row);
  }
  EXPECT_EQ(faultMessage({"Scan/Time", 1}), "The entry [Scan/Time] in Row 1 is out of specification.  Please correct.");
}

// The depth-profile editor over a project database, with the detector widths configured.
class DepthProfileTest : public test::EditorTest {
 protected:
  DepthProfileTest() { setWidths(); }

  frmDepthProfile& editor() { return open<frmDepthProfile>("frmDepthProfile"); }

  // The operator edits a cell of the current region row.
  static bool edit(frmDepthProfile& form, int col, const com::Variant& value) {
    // Makes the column current before editing, as a user would; the result is what editCell
    // returns.
    form.SSDBGrid1->Col(col);
    return form.SSDBGrid1->editCell(col, value);
  }
  static std::string cell(frmDepthProfile& form, int col) { return test::text(form.SSDBGrid1->cellValue(col)); }

  // The regions of a name as the depth-profile run reads them.
  Texts regions(const std::string& name, const std::string& field = "RegionName") {
    // The editor loads its grid with another query, so reading through this one checks the stored
    // rows independently of the grid.
    auto query = projectDb->QueryDefs("qryGetDepthPFList");
    query->Parameters("pparm")->Value(com::Variant(name));
    Texts found;
    for (auto rows = query->OpenRecordset(); !rows->Eof(); rows->MoveNext())
      found.push_back(test::text((*rows)[field].Value()));
    return found;
  }
  // Writes a region straight into the table, without the editor, and returns its ID. The table
  // name need not belong to an existing template.
  long addRegion(const std::string& table, const std::string& name) {
    auto rows = projectDb->OpenRecordset("tblDepthProfile");
    rows->AddNew();
    (*rows)["TableName"] = com::Variant(table);
    (*rows)["RegionName"] = com::Variant(name);
    // Read while the row is still being added, because after Update the set does not stand on the
    // new row.
    const long id = (*rows)["ID"].Value().toLong();
    rows->Update();
    return id;
  }
};

// The database starts without templates, so opening the editor adds one, and typing "Iron" renames
// it without storing. Adding a region must then store the name first, as the region is filed under
// it.
TEST_F(DepthProfileTest, ARegionAddedToAnUnstoredNameStoresTheTemplateFirst) {
  frmDepthProfile& form = editor();
  type(*form.Tname, "Iron");
  form.AddBtn->click();
  EXPECT_EQ(column("Depth Profile", "templateName"), Texts{"Iron"});
  EXPECT_EQ(regions("Iron", "TableName"), Texts{"Iron"});
  EXPECT_EQ(regions("Iron", "ScanType"), Texts{"False"}) << "a new region is unscanned";
  EXPECT_EQ(form.SSDBGrid1->Row(), 0);
  EXPECT_EQ(form.SSDBGrid1->Col(), Grid::kRegionName);
  // The edit is still pending when the button is clicked again. It must be stored before the
  // second region is added, which is why "C 1s" is read back.
  edit(form, Grid::kRegionName, "C 1s");
  form.AddBtn->click();
  EXPECT_EQ(regions("Iron"), (Texts{"C 1s", ""}));
  EXPECT_EQ(form.SSDBGrid1->Row(), 1);

  // With the name box empty, the message appears and nothing is added, so Iron still has two
  // regions.
  type(*form.Tname, "");
  dialogs.expectMsgBox("The template must have a name before using this function.", ui::vbOK);
  form.AddBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(regions("Iron").size(), 2u);
}

// Opening the empty database makes the first template and the two clicks make the others, so the
// numbering starts at 2 for the second.
TEST_F(DepthProfileTest, EachNewTemplateGetsANameOfItsOwn) {
  frmDepthProfile& form = editor();
  form.NewBtn->click();
  form.NewBtn->click();
  EXPECT_EQ(column("Depth Profile", "templateName"), (Texts{"New Template", "New Template 2", "New Template 3"}));
  EXPECT_EQ(form.Tname->text().toStdString(), "New Template 3");
  EXPECT_EQ(form.Data1->Caption(), "3 of 3");
}

// Leaving the row stores the rename and takes the regions along. The region filed under "iron"
// belongs to Iron as well, because names match without regard to letter case.
TEST_F(DepthProfileTest, RegionsFollowTheirTemplatesRename) {
  add({"Depth Profile", "Iron"});
  add({"Depth Profile", "Steel"});
  addRegion("Iron", "Fe 2p");
  addRegion("iron", "O 1s");
  addRegion("Steel", "Cr 2p");
  frmDepthProfile& form = editor();
  EXPECT_EQ(form.SSDBGrid1->model()->rowCount(), 2);
  type(*form.Tname, "Rust");
  // Moving on is what stores the typed name; no button is clicked for it.
  form.Data1->MoveNext();
  EXPECT_EQ(regions("Rust"), (Texts{"Fe 2p", "O 1s"}));
  EXPECT_EQ(regions("Iron"), Texts{});
  EXPECT_EQ(form.SSDBGrid1->model()->rowCount(), 1) << "Steel's regions shown";

  // Steel is now the current row, and "RUST" differs from the other template's name in letter case
  // alone. The name is refused, the move fails, and both templates and Steel's region stay as they
  // were.
  type(*form.Tname, "RUST");
  dialogs.expectMsgBox("The Template Name is already used in this or another templates.", ui::vbOK);
  EXPECT_FALSE(form.Data1->MoveFirst());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(column("Depth Profile", "templateName"), (Texts{"Rust", "Steel"}));
  EXPECT_EQ(regions("Steel"), Texts{"Cr 2p"});
}

// The regions are renamed before the template is stored, so this checks that the failed store
// takes their rename back as well.
TEST_F(DepthProfileTest, AFailedStoreLeavesTheRegionsUnderTheOldName) {
  add({"Depth Profile", "Iron"});
  add({"Depth Profile", "Steel"});
  addRegion("Iron", "Fe 2p");
  frmDepthProfile& form = editor();
  type(*form.Tname, "Rust");
  // The long comment is what makes storing the template fail.
  type(*form.Comment, std::string(300, 'x'));
  dialogs.expectMsgBox("", ui::vbOK);
  // The move is cancelled, so the editor stays on the row with the typed text still in its boxes.
  EXPECT_FALSE(form.Data1->MoveNext());
  EXPECT_EQ(regions("Iron"), Texts{"Fe 2p"});
  EXPECT_EQ(regions("Rust"), Texts{});
  EXPECT_EQ(form.Tname->text().toStdString(), "Rust") << "the edits stay";
}

// Two templates share the name Twin, so their region must outlive the first of them and go with
// the second. The region filed under Other has no template here and must not be touched.
TEST_F(DepthProfileTest, DeletingTheLastTemplateOfANameDeletesItsRegions) {
  add({"Depth Profile", "Iron"});
  add({"Depth Profile", "Twin"});
  add({"Depth Profile", "Twin"});
  addRegion("Iron", "Fe 2p");
  addRegion("Twin", "Si 2p");
  addRegion("Other", "Au 4f");
  frmDepthProfile& form = editor();
  form.DelBtn->click();
  EXPECT_EQ(regions("Iron"), Texts{});
  // After a delete the editor goes to the first remaining row, which is now a Twin.
  form.DelBtn->click();
  EXPECT_EQ(regions("Twin"), Texts{"Si 2p"}) << "another template keeps the name";
  form.DelBtn->click();
  EXPECT_EQ(regions("Twin"), Texts{});
  EXPECT_EQ(regions("Other"), Texts{"Au 4f"});
  // Deleting the last template makes the editor add a new one, so the list is not empty.
  EXPECT_EQ(column("Depth Profile", "templateName"), Texts{"New Template"});
}

// Follows one region through the column rules. The values carry over from step to step, so the
// order of the edits matters.
TEST_F(DepthProfileTest, TheColumnRulesFollowScannedAndResolution) {
  frmDepthProfile& form = editor();
  form.AddBtn->click();
  // A new region is unscanned, which locks both the width and the step.
  EXPECT_TRUE(form.SSDBGrid1->locked(0, Grid::kWW));
  EXPECT_TRUE(form.SSDBGrid1->locked(0, Grid::kEvStep));
  // Resolution 2 on an unscanned row fills in the configured width, 9.
  EXPECT_TRUE(edit(form, Grid::kRes, 2.0));
  EXPECT_EQ(cell(form, Grid::kWW), "9");
  // Becoming scanned replaces the width with 20 and takes the step 0.1 from resolution 2.
  EXPECT_TRUE(edit(form, Grid::kScanned, true));
  EXPECT_EQ(cell(form, Grid::kWW), "20");
  EXPECT_EQ(cell(form, Grid::kEvStep), "0.1");
  EXPECT_FALSE(form.SSDBGrid1->locked(0, Grid::kWW));
  // On a scanned row the resolution changes the step to 0.4 but leaves the width to the user.
  EXPECT_TRUE(edit(form, Grid::kRes, 4.0));
  EXPECT_EQ(cell(form, Grid::kEvStep), "0.4");
  EXPECT_EQ(cell(form, Grid::kWW), "20");
  dialogs.expectMsgBox("You must enter a non zero window width", ui::vbOK);
  // A width of 0 brings a message but is not undone.
  EXPECT_TRUE(edit(form, Grid::kWW, 0.0));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(cell(form, Grid::kWW), "0") << "the value stays";
  // Going back to unscanned clears the step and takes the width from resolution 4, where 1.006
  // rounds to 1.01.
  EXPECT_TRUE(edit(form, Grid::kScanned, false));
  EXPECT_EQ(cell(form, Grid::kEvStep), "");
  EXPECT_EQ(cell(form, Grid::kWW), "1.01");
  EXPECT_TRUE(form.SSDBGrid1->locked(0, Grid::kEvStep));

  dialogs.expectMsgBox("Res # must be an integer value.  Correct input and try again.", ui::vbOK);
  // A fraction is reported and the width is not looked up, so it stays at 1.01.
  EXPECT_TRUE(edit(form, Grid::kRes, 2.5));
  EXPECT_EQ(cell(form, Grid::kWW), "1.01") << "the width stays";
  // One message is enough here, because an unscanned row looks up the width and not the step. The
  // refused resolution gives width 0.
  dialogs.expectMsgBox(kInvalid, ui::vbOK);
  EXPECT_TRUE(edit(form, Grid::kRes, 6.0));
  EXPECT_EQ(cell(form, Grid::kWW), "0");
  EXPECT_TRUE(edit(form, Grid::kRes, 5.0));
  EXPECT_EQ(cell(form, Grid::kWW), "12.35");
  EXPECT_EQ(dialogs.pending(), 0u);
  // Closing stores the pending edit, so the last resolution and its width are found in the
  // database.
  form.CancelBtn->click();
  EXPECT_EQ(regions("New Template", "WW"), Texts{"12.35"}) << "the edited row is stored on the way out";
  EXPECT_EQ(regions("New Template", "res"), Texts{"5"});
}

TEST_F(DepthProfileTest, EnterMovesToTheNextColumn) {
  frmDepthProfile& form = editor();
  form.AddBtn->click();
  // The key is passed by reference, and the handler sets it to 0 to show that it has dealt with
  // it.
  int key = 13;
  form.SSDBGrid1->Col(Grid::kCBE);
  form.SSDBGrid1->notices.keyPress(key);
  EXPECT_EQ(form.SSDBGrid1->Col(), Grid::kScanned);
  EXPECT_EQ(key, 0);
  // In the last column Enter has nowhere to go and the column does not change.
  form.SSDBGrid1->Col(Grid::kEvStep);
  key = 13;
  form.SSDBGrid1->notices.keyPress(key);
  EXPECT_EQ(form.SSDBGrid1->Col(), Grid::kEvStep) << "the last column stays";
}

// Goes through the lock in order: refused, confirmed, then clicked again. The second template is
// there to show that its row stays unlocked and to give the editor somewhere to move.
TEST_F(DepthProfileTest, TheLockLocksForGoodButRegionsStayEditable) {
  add({"Depth Profile", "Iron"});
  add({"Depth Profile", "Steel"});
  frmDepthProfile& form = editor();
  const char* const question = "You are about to lock this record for all time.  Is this really what you want?";
  // Answering No must release the button, which the click itself had already pressed.
  dialogs.expectMsgBox(question, ui::vbNo);
  form.fmsenb1->click();
  EXPECT_FALSE(form.fmsenb1->isChecked());
  EXPECT_EQ(column("Depth Profile", "Locked"), (Texts{"False", "False"}));
  // This text is not stored. Locking reloads the boxes first, so the comment is empty afterwards.
  type(*form.Comment, "dropped");
  dialogs.expectMsgBox(question, ui::vbYes);
  form.fmsenb1->click();
  EXPECT_TRUE(form.fmsenb1->isChecked());
  EXPECT_EQ(form.Comment->text().toStdString(), "");
  EXPECT_EQ(column("Depth Profile", "Locked"), (Texts{"True", "False"}));
  // Moving away and back shows the row afresh, which sets its boxes read-only from the stored
  // lock.
  form.Data1->MoveNext();
  form.Data1->MoveFirst();
  EXPECT_TRUE(form.Tname->isReadOnly());
  // A locked row gives a message instead of the question, and the button stays pressed.
  dialogs.expectMsgBox("This record is locked.  You may not unlock it.", ui::vbOK);
  form.fmsenb1->click();
  EXPECT_TRUE(form.fmsenb1->isChecked());
  EXPECT_EQ(column("Depth Profile", "Locked"), (Texts{"True", "False"}));
  // The lock covers the template's own fields. Its regions can still be added, edited and removed,
  // and the one left at the end is "C 1s".
  form.AddBtn->click();
  EXPECT_TRUE(edit(form, Grid::kRegionName, "Fe 2p"));
  form.RemBtn->click();
  form.AddBtn->click();
  EXPECT_TRUE(edit(form, Grid::kRegionName, "C 1s"));
  form.CancelBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(regions("Iron"), Texts{"C 1s"});
}

// Paste must first pass the region check. The second region has CBE 2000, above the limit of 1500,
// so the first attempt has to leave both the form and the cell as they were.
TEST_F(DepthProfileTest, PasteHandsOverOnlyAfterTheRegionsPass) {
  add({"Depth Profile", "Iron"});
  const long first = addRegion("Iron", "Fe 2p");
  addRegion("Iron", "O 1s");
  auto rows = projectDb->OpenRecordset("tblDepthProfile");
  // Fills in the remaining columns so that CBE is the only value that can fail. ScanType is not
  // set here.
  for (; !rows->Eof(); rows->MoveNext()) {
    rows->Edit();
    (*rows)["CBE"] = com::Variant(rows->Fields("ID")->Value().toLong() == first ? 710.0 : 2000.0);
    (*rows)["WW"] = com::Variant(20.0);
    (*rows)["Scans/Time"] = com::Variant("1:30");
    (*rows)["Res#"] = com::Variant(2.0);
    (*rows)["EV/Step"] = com::Variant(0.1);
    rows->Update();
  }
  ui::grid::Sheet grid;
  grid.MaxCols(3);
  grid.MaxRows(6);
  // The current cell is empty, so handing over the grid does not move the editor away from Iron.
  grid.Col(1);
  grid.Row(3);
  frmDepthProfile& form = editor();
  form.Ccontrol(&grid);
  // These set the cell that paste writes to, which is row 3 of column 1.
  form.CRow(3);
  form.cCol(1);
  dialogs.expectMsgBox("The entry [CBE] in Row 2 is out of specification.  Please correct.", ui::vbOK);
  form.PastBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(ui::isFormLoaded("frmDepthProfile"));
  // The grid counts rows from 0, so the message's row 2 is row 1 here.
  EXPECT_EQ(form.SSDBGrid1->Row(), 1) << "on the failing row";
  EXPECT_EQ(grid.textAt(1, 3), "");
  // 1499.9 is just below the limit. The edit is still pending at the click, so the check has to
  // store it before reading the rows.
  EXPECT_TRUE(edit(form, Grid::kCBE, 1499.9));
  form.PastBtn->click();
  // Iron is already a stored name and the paste still goes through. The form has closed by now, so
  // the checks that follow use the grid and the database.
  EXPECT_FALSE(ui::isFormLoaded("frmDepthProfile")) << "no name check here";
  EXPECT_EQ(grid.textAt(1, 3), "Iron");
  EXPECT_EQ(regions("Iron", "CBE"), (Texts{"710", "1499.9"}));
}

// Checks that the editor and the run share the same rows: a region written by the editor can be
// found, read and updated through the run's query.
TEST_F(DepthProfileTest, TheRunReadsAndWritesTheRegionsThisEditorWrote) {
  frmDepthProfile& form = editor();
  type(*form.Tname, "Gold");
  form.AddBtn->click();
  edit(form, Grid::kRes, 4.0);
  // Closing the editor stores the resolution, which is still a pending edit at this point.
  form.CancelBtn->click();
  auto query = projectDb->QueryDefs("qryGetDepthPFList");
  // Lower case on purpose, since the query has to find "Gold" whatever the letter case.
  query->Parameters("pparm")->Value(com::Variant("gold"));
  auto run = query->OpenRecordset();
  ASSERT_FALSE(run->Eof());
  // The resolution is available under both names in the query, and the two must agree.
  EXPECT_EQ((*run)["res"].Value().toDouble(), 4.0);
  EXPECT_EQ((*run)["Res#"].Value().toDouble(), 4.0);
  // Writes the columns that the editor does not show, which works only if the query's rows can be
  // updated.
  run->Edit();
  (*run)["GrpID"] = com::Variant(7);
  (*run)["Cycle"] = com::Variant(0);
  (*run)["etchtime"] = com::Variant(0.0);
  (*run)["Color"] = com::Variant(255);
  run->Update();
  EXPECT_EQ(regions("Gold", "GrpID"), Texts{"7"});
  EXPECT_EQ(regions("Gold", "Color"), Texts{"255"});
}

}  // namespace
}  // namespace vorntemplates
