/*
 * Drives a DataControl and the widgets bound to it with typed keys, clicks and form unloads, then
 * checks what the boxes show, which notices ran and what the database holds. The fixture binds a
 * text box and a check box to one control before it opens the recordset, and logs the validate
 * notices for whole-list comparison. The expectations rest on three seeded rows in the order
 * Survey, HiRes, Depth, with IDs 1 to 3. An edit reaches the database when its row is left, when
 * the form unloads or through UpdateRecord.
 */
#include "BindingTest.h"
#include "data/BoundControls.h"
#include "data/Navigator.h"
#include "ui/Form.h"

namespace ui::data {
namespace {

class DataControlTest : public testing::BindingTest {
 protected:
  DataControlTest() {
    name.DataField("Name");
    name.DataSource(&data);
    scanned.DataField("Scanned");
    scanned.DataSource(&data);
    // Logs the values as they come in and changes neither, so moves go ahead and edits are stored
    // unless a test puts its own handler here; from then on the log stays as it was.
    data.notices.validate = [this](int& action, bool& save) { validates.push_back({action, save}); };
    open();
    name.show();
  }

  void typeName(const QString& text) {
    // With the old text selected, the first key replaces it; otherwise the keys would be added to
    // the name already shown.
    name.selectAll();
    QTest::keyClicks(&name, text);
  }

  BoundTextBox name;
  BoundCheckBox scanned;
  std::vector<std::pair<int, bool>> validates;
};

TEST_F(DataControlTest, RepositionRunsWithTheNewRowShownBeforeTheMoveReturns) {
  EXPECT_EQ(repositions, 1) << "a recordset given repositions";
  std::vector<std::string> shown;
  // The handler reads the box while the notice runs, so the list proves that the box already held
  // the new row at that moment.
  data.notices.reposition = [&] { shown.push_back(name.text().toStdString()); };
  EXPECT_TRUE(data.MoveNext());
  EXPECT_EQ(shown, (std::vector<std::string>{"HiRes"}));
  EXPECT_FALSE(scanned.isChecked());
  data.navigator().lastButton()->click();
  data.navigator().nextButton()->click();
  // MoveNext gives HiRes and the last button Depth; next on the last row still raises the notice,
  // which gives the second Depth.
  EXPECT_EQ(shown, (std::vector<std::string>{"HiRes", "Depth", "Depth"})) << "next on the last row stays there";
  data.navigator().firstButton()->click();
  data.navigator().previousButton()->click();
  EXPECT_EQ(shown.back(), "Survey");
  EXPECT_EQ(position(), 0);
}

TEST_F(DataControlTest, ValidateSaveIsTrueOnlyAfterAnEdit) {
  data.MoveNext();
  typeName("Wide");
  EXPECT_TRUE(name.DataChanged());
  data.MoveNext();
  scanned.click();
  data.MoveFirst();
  // The first move leaves an untouched row, so save is false; the second follows the typing and
  // the third the check box click, so both carry true.
  EXPECT_EQ(validates, (std::vector<std::pair<int, bool>>{
                           {DataActionMoveNext, false}, {DataActionMoveNext, true}, {DataActionMoveFirst, true}}));
  EXPECT_EQ(storedName(2), "Wide");
  // One click stored false, so row 3 started out checked.
  EXPECT_FALSE(stored("Scanned", 3).toBool());
}

TEST_F(DataControlTest, ValidateMayCancelTheMoveOrDropTheChanges) {
  // The action is passed by reference: writing DataActionCancel into it is what stops the move,
  // and no reposition follows.
  data.notices.validate = [](int& action, bool&) { action = DataActionCancel; };
  EXPECT_FALSE(data.MoveNext());
  EXPECT_EQ(position(), 0);
  EXPECT_EQ(repositions, 1);

  // Clearing save lets the move go on but discards the edit, so row 1 is still Survey in the
  // database.
  data.notices.validate = [](int&, bool& save) { save = false; };
  typeName("Dropped");
  EXPECT_TRUE(data.MoveNext());
  EXPECT_EQ(storedName(1), "Survey");
}

// Passes the unload question on to the data control, which stores a changed row or refuses. It
// keeps only a reference, so the control has to outlive the form.
class RecipeForm : public Form {
 public:
  explicit RecipeForm(DataControl& data) : Form("frmRecipe"), data_(data) {}

 protected:
  void queryUnload(bool& cancel) override { cancel = !data_.queryUnload(); }

 private:
  DataControl& data_;
};

TEST_F(DataControlTest, AChangedRowIsStoredWhenTheFormUnloads) {
  auto* form = new RecipeForm(data);
  typeName("Unloaded");
  EXPECT_TRUE(form->unload());
  EXPECT_EQ(validates, (std::vector<std::pair<int, bool>>{{DataActionUnload, true}}));
  EXPECT_EQ(storedName(1), "Unloaded");
}

// A text to type and the message that storing it must bring up.
struct FailingStore {
  const char* typed;
  const char* error;
};

// Both texts fail on row 1: one is too long, the other is the name row 2 already has. The row and
// the stored name stay as they were, so the second round starts from the same place as the first.
TEST_F(DataControlTest, AFailingStoreCancelsTheMoveOrUnloadAndKeepsTheEdit) {
  for (const FailingStore& failure :
       {FailingStore{"Much too long", testing::kTooSmall}, FailingStore{"HiRes", testing::kDuplicate}}) {
    typeName(failure.typed);
    // The answer is queued before the move because the box comes up while MoveNext is still
    // running.
    script.expectMsgBox(failure.error, vbOK);
    EXPECT_FALSE(data.MoveNext()) << failure.typed;
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(name.text(), failure.typed);
    EXPECT_TRUE(name.DataChanged());

    auto* form = new RecipeForm(data);
    script.expectMsgBox(failure.error, vbOK);
    EXPECT_FALSE(form->unload()) << "the form stays";
    // The refused unload left the form alive, so the test deletes it.
    delete form;
    // Nothing pending means that the move and the unload each showed their box.
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(storedName(1), "Survey");
  }
  // A valid name still goes through after the failures, so a refused store does not block the
  // control.
  typeName("Fixed");
  EXPECT_TRUE(data.MoveNext());
  EXPECT_EQ(storedName(1), "Fixed");
}

TEST_F(DataControlTest, UpdateRecordStoresWithoutValidateAndUpdateControlsDrops) {
  typeName("Stored");
  data.UpdateRecord();
  EXPECT_TRUE(validates.empty());
  EXPECT_EQ(storedName(1), "Stored");
  EXPECT_FALSE(name.DataChanged());

  typeName("Dropped");
  // Reloads the boxes from the stored row, which also clears the changed state.
  data.UpdateControls();
  EXPECT_EQ(name.text(), "Stored");
  EXPECT_FALSE(data.rowChanged());

  typeName("HiRes");
  try {
    data.UpdateRecord();
    // Reached only when nothing was thrown; the text check below keeps an unrelated exception from
    // passing as the duplicate error.
    ADD_FAILURE() << "a duplicate is refused";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find(testing::kDuplicate), std::string::npos);
  }
}

TEST_F(DataControlTest, FindTakesTheValueAsAParameter) {
  // Both the field name and the value differ in case from the stored ones, and the row is still
  // found.
  EXPECT_TRUE(data.findFirst("name", com::Variant("depth")));
  EXPECT_EQ(name.text(), "Depth");
  // The quotes are part of the value searched for, so no row matches. In the field name, below,
  // such text throws instead.
  EXPECT_FALSE(data.findFirst("Name", com::Variant("x' OR 'a'='a")));
  EXPECT_EQ(name.text(), "Depth") << "no match leaves the row";
  EXPECT_THROW(data.findFirst("Name] = 'x' OR [Name", com::Variant("x")), std::exception);
}

TEST_F(DataControlTest, AddNewGivesTheCounterBeforeTheRowIsStored) {
  EXPECT_TRUE(data.AddNew());
  // The three seeded rows use 1 to 3, so the new row can already be read as 4 while it is unsaved.
  EXPECT_EQ(data.Recordset()->Fields("ID")->Value().toLong(), 4);
  EXPECT_EQ(name.text(), "");
  typeName("Added");
  EXPECT_TRUE(data.MoveFirst());
  EXPECT_EQ(storedName(4), "Added");
  // MoveFirst stored the new row by leaving it, so it has to be found again before it can be
  // deleted.
  EXPECT_TRUE(data.findFirst("ID", com::Variant(4L)));
  EXPECT_TRUE(data.Delete());
  EXPECT_EQ(data.Recordset()->RecordCount(), 3);
  EXPECT_EQ(name.text(), "Depth") << "the row before the deleted last one";
}

TEST_F(DataControlTest, WithoutARecordsetTheBoxesAreEmptyAndMovesDoNothing) {
  data.Recordset(nullptr);
  // One reposition came from opening the recordset and one from taking it away.
  EXPECT_EQ(repositions, 2);
  EXPECT_EQ(name.text(), "");
  EXPECT_FALSE(scanned.isChecked());
  EXPECT_FALSE(data.MoveNext());
  EXPECT_FALSE(data.AddNew());
  EXPECT_TRUE(data.queryUnload());
  EXPECT_TRUE(validates.empty());
}

TEST_F(DataControlTest, RefreshOpensTheRecordSourceOfTheDatabase) {
  DataControl source;
  source.DatabaseName(db->Name());
  source.RecordSource("tblResolution");
  source.ReadOnly(true);
  // Refresh opens the recordset from the settings made above, so they have to come first.
  source.Refresh();
  ASSERT_TRUE(source.Recordset());
  EXPECT_EQ(source.Recordset()->RecordCount(), 3);
  EXPECT_THROW(source.Recordset()->Edit(), std::exception) << "opened read-only";
}

TEST_F(DataControlTest, AReadOnlyBoundBoxRefusesTypingAndTheFormListsItsBoundControls) {
  QWidget form;
  auto* caption = new BoundTextBox(&form);
  caption->DataField("Name");
  auto* flag = new BoundCheckBox(&form);
  flag->DataField("Scanned");
  new BoundTextBox(&form);  // not bound to a field
  std::vector<std::string> fields;
  for (BoundControl* control : boundControls(form)) {
    fields.push_back(control->DataField());
    // The third box has no field but is listed all the same, hence the check for an empty name.
    if (!control->DataField().empty() && control->hasReadOnlyState()) control->setReadOnly(true);
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Name", "Scanned", ""}));
  caption->DataSource(&data);
  QTest::keyClicks(caption, "x");
  EXPECT_EQ(caption->text(), "Survey");
  EXPECT_FALSE(caption->DataChanged());
}

TEST_F(DataControlTest, LostFocusIsSeenWithTheChangedFlag) {
  QWidget form;
  auto* box = new BoundTextBox(&form);
  auto* other = new BoundTextBox(&form);
  box->DataField("Name");
  box->DataSource(&data);
  std::vector<bool> seen;
  QObject::connect(box, &BoundTextBox::lostFocus, [&] { seen.push_back(box->DataChanged()); });
  form.show();
  // Qt gives focus only within the active window, so without this the lostFocus signals might not
  // come.
  QApplication::setActiveWindow(&form);
  box->setFocus();
  other->setFocus();
  // The keys are sent straight to the box although the other one has the focus; the next loss of
  // focus then sees the changed flag.
  QTest::keyClicks(box, "2");
  box->setFocus();
  other->setFocus();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(DataControlTest, BoundComboShowsTheListFieldAndStoresTheBoundColumn) {
  DataControl resolutions;
  // Ordered by Res, the list is Fine, Medium and a third entry, bound to 1, 2 and 3.
  resolutions.Recordset(db->OpenRecordset("SELECT * FROM tblResolution ORDER BY Res", dao::dbOpenDynaset));
  BoundComboBox combo;
  combo.ListField("Label");
  combo.BoundColumn("Res");
  combo.RowSource(&resolutions);
  combo.DataField("Res");
  combo.DataSource(&data);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), "Fine");
  EXPECT_EQ(combo.BoundText(), "1");
  data.MoveNext();
  EXPECT_EQ(combo.currentText(), "Medium");

  combo.setCurrentIndex(2);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it to
  // stand for one.
  emit combo.activated(2);
  EXPECT_TRUE(combo.DataChanged());
  EXPECT_EQ(combo.BoundText(), "3");
  data.MoveNext();
  EXPECT_EQ(stored("Res", 2).toLong(), 3);
  combo.BoundText("9");
  EXPECT_EQ(combo.currentIndex(), -1) << "a bound text not in the list chooses nothing";
}

TEST_F(DataControlTest, ATextComboShowsAnyTextAndStoresAChoiceOrTypedText) {
  BoundTextComboBox combo({"Survey", "Wide"});
  combo.DataField("Name");
  combo.DataSource(&data);
  EXPECT_EQ(combo.currentText(), "Survey");
  data.MoveNext();
  EXPECT_EQ(combo.currentText(), "HiRes") << "a value that is not offered";
  // Showing a value from the row is not an edit, even when the list does not offer it.
  EXPECT_FALSE(combo.DataChanged());
  combo.setCurrentIndex(1);
  emit combo.activated(1);
  data.MoveNext();
  EXPECT_EQ(storedName(2), "Wide");
  QTest::keyClicks(combo.lineEdit(), "X");
  EXPECT_TRUE(combo.DataChanged());
  data.MoveFirst();
  // The X was typed behind the Depth shown from row 3, and leaving that row stored both.
  EXPECT_EQ(storedName(3), "DepthX");
  combo.setReadOnly(true);
  EXPECT_FALSE(combo.isEnabled());
}

}  // namespace
}  // namespace ui::data
