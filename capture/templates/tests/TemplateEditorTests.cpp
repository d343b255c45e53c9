/*
 * Checks the ten template editors on their own, without a script form: what they store, when they
 * stamp, lock, refuse or delete, and what Paste and Cancel do. TemplateEditorTest loads an editor
 * and works on its records; PasteTest adds a bare grid that plays the cell the editor was opened
 * from. A typed change stays in the boxes until a move, Paste or Cancel stores it, so the tests
 * trigger one of these before they read the table. Message boxes have to be announced to dialogs
 * before the click that raises them, and pending() at 0 proves that they appeared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EditorTest.h"
#include "data/Navigator.h"
#include "grid/Sheet.h"
#include "vb/Dates.h"

namespace vorntemplates {
namespace {

using Texts = std::vector<std::string>;
using test::Stored;

// The whole part of a VB date is the day and the fraction the time, so floor gives the bare date
// that the editors store and show.
std::string today() { return com::Variant::fromDate(std::floor(vb::Now())).toString(); }

const char* const kNameUsed = "The Template Name is already used in this or another templates.";

class TemplateEditorTest : public test::EditorTest {};

// Loading an editor whose type has no rows creates one at once, with no click on New. Each case
// therefore expects exactly one row, filled with the defaults of its kind.
TEST_F(TemplateEditorTest, NewOnAnEmptyTypeStoresTheKindsTemplate) {
  struct Case {
    const char* form;
    const char* caption;
    const char* type;
    const char* name;
    // Entry i belongs to o(i+1) and ov(i+1). "Null" stands for a Null field, as column() spells
    // it.
    Texts captions, values;
    Texts flags;  // s1…s11
  };
  // Flags do not always follow the captions: Depth Profile sets s6 although its o6 is Null, and
  // UnScanned sets none although it has five captions.
  const Texts six = {"True", "True", "True", "True", "True", "True", "False", "False", "False", "False", "False"};
  const Texts none(11, "False");
  const Case cases[] = {
      {"HiresDlg",
       "HiRes Scan Dialog",
       "ResHi",
       "Null",
       {"CBE", "Window Width", "Spot Size", "Scans/Time", "Res#", "EV/Step"},
       {"285", "20", "400", "0:15", "2", "0.02"},
       six},
      {"HiSenDlg",
       "High Sensitivity Dialog",
       "HiSen",
       "Null",
       {"LBE", "Window Width", "Spot Size", "Scans/Time", "Res#", "EV/Step"},
       {"285", "40", "300", "01:00", "2", "1"},
       six},
      {"Scanned",
       "Scanned Dialog",
       "Scanned",
       "Null",
       {"LBE", "Window Width", "Spot Size", "Scans/Time", "Res#", "EV/Step"},
       {"285", "40", "300", "01:00", "4", "1"},
       six},
      {"Survey",
       "Survey Dialog",
       "Survey",
       "Null",
       {"LBE", "Window Width", "Spot Size", "Scans/Time", "Res#", "EV/Step"},
       {"285", "40", "400", "00:15", "4", "1"},
       six},
      {"UnScanned",
       "UnScanned Dialog",
       "UnScanned",
       "Null",
       {"CBE", "Window Width", "Spot Size", "Scans/Time", "Res#", "Null"},
       {"285", "20", "800", "00:15", "4", "Null"},
       none},
      {"Etch",
       "Etch Dialog",
       "Etch",
       "Null",
       {"Etch", "Emission", "Energy", "Rotation", "Null", "Null"},
       {"00:01:00", "0", "0", "No", "Null", "Null"},
       {"True", "True", "True", "True", "False", "False", "False", "False", "False", "False", "False"}},
      {"frmSystem",
       "System Dialog",
       "System",
       "Null",
       {"Aperture", "Interlock", "Null", "Null", "Null", "Null"},
       {"None", "Off", "Null", "Null", "Null", "Null"},
       {"True", "True", "False", "False", "False", "False", "False", "False", "False", "False", "False"}},
      {"Netralizer",
       "Neutralizer Dialog",
       "Neutralizer",
       "Null",
       {"Neutralizer", "Emission", "Energy", "Null", "Null", "Null"},
       {"Off", "0", "0", "Null", "Null", "Null"},
       {"True", "True", "True", "False", "False", "False", "False", "False", "False", "False", "False"}},
      {"IOControl",
       "System Dialog",
       "IOControl",
       "Null",
       {"Aperture", "Interlock", "Null", "Null", "Null", "Null"},
       {"OFF", "OFF", "Null", "Null", "Null", "Null"},
       {"True", "True", "False", "False", "False", "False", "False", "False", "False", "False", "False"}},
      {"frmDepthProfile",
       "Depth Profile Dialog",
       "Depth Profile",
       "New Template",
       {"Spot Size", "Etch", "Flood Gun", "Cycles", "Rotate", "Null"},
       {"400", "0", "off", "1", "no", "Null"},
       six},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TemplateEditor& editor = open(c.form);
    EXPECT_EQ(editor.windowTitle().toStdString(), c.caption);
    // The caption differs from "1 of 1" as long as the automatically created row has not been
    // listed again.
    EXPECT_EQ(editor.Data1->Caption(), "New Record");
    EXPECT_EQ(column(c.type, "templateName"), Texts{c.name});
    Texts captions, values, flags;
    for (int i = 1; i <= 6; ++i) {
      // at(0) throws when no row was created, so the test fails cleanly instead of reading past
      // the end.
      captions.push_back(column(c.type, "o" + std::to_string(i)).at(0));
      values.push_back(column(c.type, "ov" + std::to_string(i)).at(0));
    }
    for (int i = 1; i <= 11; ++i) flags.push_back(column(c.type, "s" + std::to_string(i)).at(0));
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(column(c.type, "CreateDate"), Texts{today()});
    // Creating a template sets its creation date only; the stamp is kept for later changes.
    EXPECT_EQ(column(c.type, "LastModified"), Texts{"Null"});
    // A Null name appears as an empty box, not as the word that column() returns.
    EXPECT_EQ(editor.Tname->text().toStdString(), c.name == std::string("Null") ? "" : c.name);
    EXPECT_EQ(editor.CreateDate->text().toStdString(), today()) << "the new template is shown";
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, EachEditorListsOnlyItsTypeAndNewAddsToIt) {
  add({"Etch", "Slow"});
  add({"IOControl", "Gate"});
  add({"System", "Plain"});
  add({"Neutralizer", "Flood"});
  for (const auto& [form, type, name] : std::vector<std::array<const char*, 3>>{{"Etch", "Etch", "Slow"},
                                                                                {"frmSystem", "System", "Plain"},
                                                                                {"Netralizer", "Neutralizer", "Flood"},
                                                                                {"IOControl", "IOControl", "Gate"}}) {
    SCOPED_TRACE(form);
    TemplateEditor& editor = open(form);
    EXPECT_EQ(editor.Data1->Caption(), "1 of 1");
    EXPECT_EQ(editor.Tname->text().toStdString(), name);
    editor.NewBtn->click();
    EXPECT_EQ(editor.Data1->Caption(), "2 of 2");
    // The row that New made is stored already, so Cancel leaves it in the table with a Null name.
    // It also closes the form, so editor must not be used from here on.
    editor.CancelBtn->click();
    EXPECT_EQ(column(type, "templateName"), (Texts{name, "Null"}));
    TemplateEditor& again = open(form);
    EXPECT_EQ(again.Data1->Caption(), "1 of 2") << "listed again at the next opening";
    again.unload();
  }
}

TEST_F(TemplateEditorTest, TheNavigatorBrowsesAndTheCellChoosesTheFirstTemplate) {
  add({"Survey", "Alpha", {"LBE"}, {"100"}});
  add({"Survey", "Beta", {"LBE"}, {"200"}});
  add({"Survey", "O'Brien", {"LBE"}, {"300"}});
  // The same name under another type must neither be counted nor found when the Survey editor
  // looks for "beta".
  add({"HiSen", "Beta"});
  ui::grid::Sheet grid;
  grid.MaxCols(3);
  grid.MaxRows(6);
  struct Case {
    const char* cell;
    const char* shown;
    const char* caption;
  };
  // An empty cell and an unknown name both fall back to the first template. The other two cases
  // show that the search ignores case and copes with an apostrophe in the name.
  for (const Case& c : {Case{"", "Alpha", "1 of 3"}, Case{"beta", "Beta", "2 of 3"},
                        Case{"o'brien", "O'Brien", "3 of 3"}, Case{"Gamma", "Alpha", "1 of 3"}}) {
    SCOPED_TRACE(c.cell);
    TemplateEditor& editor = open("Survey");
    grid.Col(1);
    grid.Row(3);
    grid.Text(c.cell);
    // Ccontrol reads the grid's active cell, so column, row and text have to be set before it is
    // called.
    editor.Ccontrol(&grid);
    EXPECT_EQ(editor.Tname->text().toStdString(), c.shown);
    EXPECT_EQ(editor.Data1->Caption(), c.caption);
    editor.unload();
  }
  // Opened without a grid, the editor starts at the first template, so Next leads to the second of
  // three.
  TemplateEditor& editor = open("Survey");
  editor.Data1->navigator().nextButton()->click();
  EXPECT_EQ(editor.valueBoxes[0]->DataField(), "ov1");
  EXPECT_EQ(editor.Data1->Caption(), "2 of 3");
  EXPECT_EQ(editor.Defaulttxt->text().toStdString(), "No");
  editor.Data1->navigator().lastButton()->click();
  EXPECT_EQ(editor.Tname->text().toStdString(), "O'Brien");
}

// Paste into a script grid's cell, as the script editor hands it over.
class PasteTest : public test::EditorTest {
 protected:
  // The active cell is column 1, row 3 from the start, so the first openOverCell() looks up the
  // template named there.
  PasteTest() {
    grid.MaxCols(3);
    grid.MaxRows(6);
    grid.Col(1);
    grid.Row(3);
  }
  // Ccontrol needs the target cell active, and CRow and cCol tell the editor where to write. The
  // active cell is then moved to column 2, row 5 on purpose: a Paste that writes brings it back to
  // column 1, row 3, while an untouched grid still reports row 5.
  TemplateEditor& openOverCell(const std::string& form) {
    TemplateEditor& editor = open(form);
    editor.Ccontrol(&grid);
    editor.CRow(3);
    editor.cCol(1);
    grid.Col(2);
    grid.Row(5);
    return editor;
  }
  ui::grid::Sheet grid;
};

TEST_F(PasteTest, ANewNameIsStoredAndWrittenIntoTheCellWithTheTypesList) {
  add({"Survey", "Wide"});
  add({"Survey", "Alpha"});
  TemplateEditor& editor = openOverCell("Survey");
  editor.NewBtn->click();
  type(*editor.Tname, "Carbon");
  type(dynamic_cast<ui::data::BoundTextBox&>(*editor.valueBoxes[0]), "280");
  editor.PastBtn->click();
  EXPECT_FALSE(ui::isFormLoaded("Survey"));
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.textAt(1, 3), "Carbon");
  // The new name stands at the end, after the sorted names that were listed at opening; it is not
  // sorted in.
  EXPECT_EQ(grid.TypeComboBoxList(), "Alpha\tWide\tCarbon\t");
  // In ID order the first two rows were added without values, so only the pasted template has one.
  EXPECT_EQ(column("Survey", "ov1"), (Texts{"Null", "Null", "280"}));
  EXPECT_EQ(column("Survey", "LastModified"), (Texts{"Null", "Null", "Null"}));
}

TEST_F(PasteTest, TheNameCheckRefusesAnyStoredNameWhateverItsCase) {
  add({"HiSen", "First"});
  add({"Survey", "Wide"});
  add({"Etch", "Tom's"});
  // The names belong to HiSen, Survey and Etch templates while the Survey editor is open, so a
  // name has to be unique across all types and not just within its own.
  for (const char* typed : {"first", "WIDE", "tom's", "Wide"}) {
    SCOPED_TRACE(typed);
    TemplateEditor& editor = openOverCell("Survey");
    editor.NewBtn->click();
    type(*editor.Tname, typed);
    dialogs.expectMsgBox(kNameUsed, ui::vbOK);
    editor.PastBtn->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(ui::isFormLoaded("Survey")) << "the editor stays open";
    EXPECT_EQ(grid.textAt(1, 3), "");
    // The Null row is the one New created; the refused name has not reached it.
    EXPECT_EQ(column("Survey", "templateName"), (Texts{"Wide", "Null"})) << "nothing is stored";
    // Removes the row New made together with the refused name still in its box. Otherwise the next
    // round would find an extra nameless row and the unload would have an edit to store.
    editor.DelBtn->click();
    editor.unload();
  }
}

TEST_F(PasteTest, TheSettingsEditorsPasteStoredNamesAndNamelessTemplatesWriteNothing) {
  add({"Etch", "Slow"});
  TemplateEditor& etch = openOverCell("Etch");
  // No name was typed, so the name check does not turn the template away for its own stored name.
  etch.PastBtn->click();
  EXPECT_EQ(grid.textAt(1, 3), "Slow");
  EXPECT_EQ(grid.TypeComboBoxList(), "Slow\t");
  // Clears the name that the first Paste left, so that text found in the cell later could only
  // come from the second one.
  grid.Col(1);
  grid.Row(3);
  grid.Text("");
  // No System template was added, so the editor shows the nameless one it has just created. Paste
  // then closes the window without writing.
  TemplateEditor& system = openOverCell("frmSystem");
  system.PastBtn->click();
  EXPECT_FALSE(ui::isFormLoaded("frmSystem"));
  EXPECT_EQ(grid.textAt(1, 3), "");
  EXPECT_EQ(grid.Row(), 5) << "nothing written, not even the address";
}

TEST_F(PasteTest, CancelWritesNothingButKeepsTheEditStamped) {
  add({"Scanned", "Wide"});
  add({"HiSen", "Hi"});
  // The third entry is the expected stamp, with nullptr for today's date. Scanned stamps its
  // changes and HiSen does not, yet both store the comment on Cancel.
  for (const auto& [form, templateType, stamped] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"Scanned", "Scanned", nullptr}, {"HiSenDlg", "HiSen", "Null"}}) {
    SCOPED_TRACE(form);
    TemplateEditor& editor = openOverCell(form);
    type(*editor.Comment, "edited");
    editor.CancelBtn->click();
    EXPECT_FALSE(ui::isFormLoaded(form));
    EXPECT_EQ(grid.textAt(1, 3), "");
    EXPECT_EQ(column(templateType, "comment"), Texts{"edited"});
    EXPECT_EQ(column(templateType, "LastModified"), Texts{stamped ? stamped : today()});
  }
}

TEST_F(PasteTest, PasteWithoutAGridStoresOnTheWayOutWithTheStamp) {
  add({"UnScanned", std::nullopt});
  // Opened by open() alone, so there is no grid and no target cell. Paste then works as a plain
  // close that stores the typed comment.
  TemplateEditor& editor = open("UnScanned");
  type(*editor.Comment, "kept");
  editor.PastBtn->click();
  EXPECT_FALSE(ui::isFormLoaded("UnScanned"));
  EXPECT_EQ(column("UnScanned", "comment"), Texts{"kept"});
  EXPECT_EQ(column("UnScanned", "LastModified"), Texts{today()});
}

TEST_F(TemplateEditorTest, TheStampMarksStoredChangesInStampingEditorsOnly) {
  for (const EditorKind& kind : editorKinds()) {
    SCOPED_TRACE(kind.form);
    add({kind.type, "One"});
    add({kind.type, "Two"});
    TemplateEditor& editor = open(kind.form);
    // Moving away and back without typing must not count as a change, otherwise browsing alone
    // would stamp templates.
    editor.Data1->MoveNext();
    editor.Data1->MoveFirst();
    EXPECT_EQ(column(kind.type, "LastModified"), (Texts{"Null", "Null"})) << "moving stores nothing";
    type(*editor.Comment, "changed");
    // The move is what stores the typed comment. Only the row being left may change, and its stamp
    // depends on the kind's stamps flag.
    editor.Data1->MoveNext();
    EXPECT_EQ(column(kind.type, "comment"), (Texts{"changed", "Null"}));
    EXPECT_EQ(column(kind.type, "LastModified"), (Texts{kind.stamps ? today() : "Null", "Null"}));
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, ARowThatFailsToStoreKeepsItsEditsAndTheMoveStops) {
  add({"Scanned", "One"});
  add({"Scanned", "Two"});
  TemplateEditor& editor = open("Scanned");
  // 300 characters are more than the 255 a Jet text field can hold, so storing the row fails.
  type(*editor.Comment, std::string(300, 'x'));
  dialogs.expectMsgBox("", ui::vbOK);
  EXPECT_FALSE(editor.Data1->MoveNext());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(editor.Data1->Caption(), "1 of 2");
  EXPECT_EQ(editor.Comment->text().size(), 300);
  // Cancel tries to store the same text again on the way out, so a second box has to be announced.
  dialogs.expectMsgBox("", ui::vbOK);
  editor.CancelBtn->click();
  EXPECT_TRUE(ui::isFormLoaded("Scanned")) << "the window stays open with the edits";
  EXPECT_EQ(dialogs.pending(), 0u);
  // Once the text fits, the same move goes through, so a failed store does not block the editor
  // for good.
  type(*editor.Comment, "short");
  EXPECT_TRUE(editor.Data1->MoveNext());
  EXPECT_EQ(column("Scanned", "comment"), (Texts{"short", "Null"}));
}

TEST_F(PasteTest, ATemplateThatFailsToStoreIsNotPasted) {
  // No Etch template was added, so the long comment goes into the row created on opening. Paste
  // stores before it writes to the grid, so the failure leaves both the window and the cell as
  // they were.
  TemplateEditor& editor = openOverCell("Etch");
  type(*editor.Comment, std::string(300, 'x'));
  dialogs.expectMsgBox("", ui::vbOK);
  editor.PastBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(ui::isFormLoaded("Etch"));
  EXPECT_EQ(grid.Row(), 5) << "the grid is not touched";
  EXPECT_EQ(editor.Comment->text().size(), 300);
}

TEST_F(TemplateEditorTest, DeletingTheLastTemplateMakesANewOne) {
  add({"Survey", "Only"});
  TemplateEditor& editor = open("Survey");
  editor.DelBtn->click();
  EXPECT_EQ(column("Survey", "templateName"), Texts{"Null"});
  // The row named Only was added without captions, so LBE proves that this is a fresh template
  // with the kind's defaults and not the old row with its name cleared.
  EXPECT_EQ(column("Survey", "o1"), Texts{"LBE"});
  EXPECT_EQ(editor.Data1->Caption(), "1 of 1");
}

TEST_F(TemplateEditorTest, DeleteMovesToTheFirstAndTakesLockedTemplatesToo) {
  add({"HiSen", "A"});
  // The last argument locks B, the template that is deleted below; the lock guards its text but
  // not the row.
  add({"HiSen", "B", {}, {}, true});
  add({"HiSen", "C"});
  TemplateEditor& editor = open("HiSenDlg");
  editor.Data1->MoveNext();
  editor.DelBtn->click();
  EXPECT_EQ(column("HiSen", "templateName"), (Texts{"A", "C"}));
  // After the delete the editor goes to the first template, A, and not to C, which followed the
  // deleted one.
  EXPECT_EQ(editor.Tname->text().toStdString(), "A");
  EXPECT_EQ(editor.Data1->Caption(), "1 of 2");
}

TEST_F(TemplateEditorTest, EtchAndSystemRefuseToDeleteATemplateThatScriptsName) {
  const char* const inUse = "This template is being referenced by one or more Vorn scripts.  It may not be deleted.";
  auto head = projectDb->OpenRecordset("tblExperiment");
  head->AddNew();
  // The ID is taken before Update, while the new recipe is still the current record, and links the
  // four lines to it.
  const com::Variant recipe = (*head)["ID"].Value();
  head->Update();
  auto lines = projectDb->OpenRecordset("tblExpList");
  // The line says "plain" while the template is called "Plain", so the refusal has to ignore case.
  for (const char* name : {"Slow", "plain", "Flood", "Gate"}) {
    lines->AddNew();
    (*lines)["experimentlink"] = recipe;
    (*lines)["funcName"] = com::Variant(name);
    lines->Update();
  }
  struct Case {
    const char* form;
    const char* type;
    bool refused;
  };
  for (const Case& c : {Case{"Etch", "Etch", true}, Case{"frmSystem", "System", true},
                        Case{"Netralizer", "Neutralizer", false}, Case{"IOControl", "IOControl", false}}) {
    SCOPED_TRACE(c.form);
    const std::string name = std::string(c.type) == "Etch"        ? "Slow"
                             : std::string(c.type) == "System"    ? "Plain"
                             : std::string(c.type) == "IOControl" ? "Gate"
                                                                  : "Flood";
    add({c.type, name});
    add({c.type, "Unused"});
    TemplateEditor& editor = open(c.form);
    // Unused is last and no line names it, so this delete passes without a box in every case and
    // leaves the named template as the only one.
    editor.Data1->MoveLast();
    editor.DelBtn->click();
    EXPECT_EQ(column(c.type, "templateName"), (Texts{name}));
    if (c.refused) dialogs.expectMsgBox(inUse, ui::vbOK);
    editor.DelBtn->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    // Where the delete is not refused, the last template goes and the editor puts a nameless one
    // in its place, hence Null and not an empty list.
    EXPECT_EQ(column(c.type, "templateName"), c.refused ? Texts{name} : Texts{"Null"});
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, SetAsDefaultLeavesExactlyOneDefault) {
  // A and E both start as default, so the button has to clear more than one flag, on either side
  // of the chosen row.
  for (const char* name : {"A", "B", "C", "D", "E"}) add({"ResHi", name, {}, {}, false, *name == 'A' || *name == 'E'});
  TemplateEditor& editor = open("HiresDlg");
  EXPECT_EQ(editor.Defaulttxt->text().toStdString(), "Yes");
  // moveTo counts from 0, so 2 is the third template, C, and the caption reads "3 of 5".
  editor.Data1->moveTo(2);
  EXPECT_EQ(editor.Defaulttxt->text().toStdString(), "No");
  editor.DefaultBtn->click();
  EXPECT_EQ(editor.Defaulttxt->text().toStdString(), "Yes");
  EXPECT_EQ(column("ResHi", "default"), (Texts{"False", "False", "True", "False", "False"}));
  EXPECT_EQ(editor.Data1->Caption(), "3 of 5");
}

TEST_F(TemplateEditorTest, OnlyTheDefaultingEditorsHaveTheButton) {
  for (const EditorKind& kind : editorKinds()) {
    SCOPED_TRACE(kind.form);
    TemplateEditor& editor = open(kind.form);
    // A button that a kind lacks is a null pointer, not a hidden widget, so callers have to check
    // before using it.
    EXPECT_EQ(editor.DefaultBtn != nullptr, kind.setAsDefault);
    EXPECT_EQ(editor.fmsenb1 != nullptr, kind.lock != LockButton::Absent);
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, TheLockDropsUnstoredTypingAndLocksTheTextAtTheNextMove) {
  add({"Survey", "A", {"LBE"}, {"1"}});
  add({"Survey", "B"});
  TemplateEditor& editor = open("Survey");
  auto& value = dynamic_cast<ui::data::BoundTextBox&>(*editor.valueBoxes[0]);
  // The 99 is only in the box when the lock is pressed. The lock stores its own flag and reloads
  // the row, so the box returns to 1 and ov1 stays as it was.
  type(value, "99");
  editor.fmsenb1->click();
  EXPECT_EQ(value.text().toStdString(), "1") << "typing dropped";
  EXPECT_EQ(column("Survey", "Locked"), (Texts{"True", "False"}));
  EXPECT_EQ(column("Survey", "ov1"), (Texts{"1", "Null"}));
  EXPECT_FALSE(value.isReadOnly()) << "not before the next move";
  // Read-only state is set when a row is shown, so the lock takes effect on the text after leaving
  // the row and coming back.
  editor.Data1->MoveNext();
  editor.Data1->MoveFirst();
  EXPECT_TRUE(editor.fmsenb1->isChecked());
  for (ui::data::BoundTextBox* box : {editor.Tname, editor.Comment, editor.captionBoxes[0], &value})
    EXPECT_TRUE(box->isReadOnly()) << box->DataField();
  EXPECT_TRUE(editor.fixedBoxes[0]->isEnabled());
  // s1 was never set for A, so one click turns it to True. The move stores it although the
  // template is locked, since the lock covers the text boxes only.
  editor.fixedBoxes[0]->click();
  editor.Data1->MoveNext();
  EXPECT_EQ(column("Survey", "s1"), (Texts{"True", "False"})) << "a fixed flag still changes";
  EXPECT_FALSE(value.isReadOnly()) << "the unlocked template";
  editor.Data1->MoveFirst();
  editor.fmsenb1->click();
  EXPECT_EQ(column("Survey", "Locked"), (Texts{"False", "False"})) << "the toggle unlocks";
}

TEST_F(TemplateEditorTest, HiddenSlotsStayBound) {
  struct Case {
    const char* form;
    std::size_t count;
    std::size_t shown;
  };
  for (const Case& c : {Case{"UnScanned", 6, 5}, Case{"IOControl", 11, 2}, Case{"frmDepthProfile", 8, 8}}) {
    SCOPED_TRACE(c.form);
    TemplateEditor& editor = open(c.form);
    // isVisible is false for every child of a window that is not shown, so without show() the
    // count would be 0.
    editor.show();
    ASSERT_EQ(editor.captionBoxes.size(), c.count);
    // The last flag box is bound to the last slot, s11 in the IOControl editor, although only two
    // slots are visible there.
    EXPECT_EQ(editor.fixedBoxes.back()->DataField(), "s" + std::to_string(c.count));
    std::size_t shown = 0;
    for (std::size_t i = 0; i < c.count; ++i) {
      const bool visible = editor.captionBoxes[i]->isVisible();
      EXPECT_EQ(dynamic_cast<QWidget*>(editor.valueBoxes[i])->isVisible(), visible);
      EXPECT_EQ(editor.fixedBoxes[i]->isVisible(), visible);
      shown += visible ? 1 : 0;
    }
    EXPECT_EQ(shown, c.shown);
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, FixedCaptionsAreReadOnlyExceptInTheIOControlEditor) {
  for (const EditorKind& kind : editorKinds()) {
    SCOPED_TRACE(kind.form);
    TemplateEditor& editor = open(kind.form);
    EXPECT_EQ(editor.captionBoxes[0]->isReadOnly(), kind.fixedCaptions);
    if (kind.lock == LockButton::Toggle) {
      // Unlocking must not open captions that the kind keeps fixed, so the state has to be the
      // same as before the call.
      editor.LckControls(false);
      EXPECT_EQ(editor.captionBoxes[0]->isReadOnly(), kind.fixedCaptions);
    }
    editor.unload();
  }
}

TEST_F(TemplateEditorTest, TheSystemEditorsChoicesSetTheirOwnValues) {
  TemplateEditor& editor = open("frmSystem");
  auto* interlock = editor.findChild<QComboBox*>("Interlock");
  auto* aperture = editor.findChild<QComboBox*>("Aperture");
  ASSERT_TRUE(interlock && aperture);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // signal is sent by hand.
  interlock->setCurrentIndex(interlock->findText("On"));
  emit interlock->activated(interlock->currentIndex());
  editor.CancelBtn->click();
  // The new template starts with None and Off. Choosing On for the interlock must change slot 2
  // and leave the aperture in slot 1 alone.
  EXPECT_EQ(column("System", "ov1"), Texts{"None"});
  EXPECT_EQ(column("System", "ov2"), Texts{"On"});
  EXPECT_EQ(column("System", "LastModified"), Texts{today()});
}

TEST_F(TemplateEditorTest, TheLockButtonWithoutATemplateSaysSo) {
  TemplateEditor& editor = open("Netralizer");
  // Taking the recordset away leaves the editor without a current template, a state that loading
  // avoids by creating one.
  editor.Data1->Recordset(nullptr);
  dialogs.expectMsgBox("This button does not work until a record is created.", ui::vbOK);
  editor.fmsenb1->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  // A click flips a checkable button by itself, so the editor has to set it back when there is
  // nothing to lock.
  EXPECT_FALSE(editor.fmsenb1->isChecked());
}

}  // namespace
}  // namespace vorntemplates
