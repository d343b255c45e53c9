// The line colour dialog over a copy of the delivered program database, whose colour row holds
// the fields C0 to C24 that the viewer reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorndialogs/LineColors.h"

namespace vorndialogs {
namespace {

// Works on a private copy of the program database, so tests may empty or change the colour row
// without affecting one another.
class LineColorsTest : public ::testing::MachineRootTest {
 protected:
  LineColorsTest() {
    ui::testing::application();
    const auto path = machineRootPath() / "programdb.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb", path);
    programDb = dao::DBEngine::instance().OpenDatabase(path.string());
  }
  // A dialog a test left open is deleted while the fixture still exists.
  ~LineColorsTest() override {
    if (ui::Form* form = ui::forms().find("LineColors")) delete form;
  }

  LineColors& open() {
    ui::forms().define("LineColors", [this] { return new LineColors(programDb); });
    return dynamic_cast<LineColors&>(ui::forms().load("LineColors"));
  }
  long rows() { return programDb->OpenRecordset("SELECT * FROM tblColor", dao::dbOpenSnapshot)->RecordCount(); }
  // Takes the field number, which is one less than the swatch number: stored(4) reads C4, the
  // colour of swatch 5.
  long stored(int field) {
    return (*programDb->OpenRecordset("qrytblcolor", dao::dbOpenSnapshot))["C" + std::to_string(field)]
        .Value()
        .toLong();
  }

  std::shared_ptr<dao::Database> programDb;
};

TEST_F(LineColorsTest, SwatchNShowsFieldCnMinusOneInThreeColumns) {
  // Red sits in the low byte: 255 is 0x0000FF and shows as QColor(255, 0, 0), 65280 is 0x00FF00,
  // green, and 16711680 is 0xFF0000, blue.
  programDb->Execute("UPDATE tblColor SET C0 = 255, C24 = 16711680, C9 = 65280");
  LineColors& dialog = open();
  EXPECT_EQ(dialog.windowTitle(), "Line Color Dialog");
  EXPECT_EQ(dialog.colour(1), 255);
  EXPECT_EQ(dialog.colour(10), 65280);
  EXPECT_EQ(dialog.colour(25), 16711680);
  EXPECT_EQ(dialog.Shape1[0]->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(dialog.Label1[24]->text(), "25");
  // Swatches 1 and 10 share a column, 11 starts the next one, and 21 is back on the top row, so
  // columns hold ten swatches.
  EXPECT_EQ(dialog.Shape1[0]->x(), dialog.Shape1[9]->x());
  EXPECT_LT(dialog.Shape1[9]->x(), dialog.Shape1[10]->x());
  EXPECT_EQ(dialog.Shape1[20]->y(), dialog.Shape1[0]->y());
}

TEST_F(LineColorsTest, AChosenColourIsAppliedToItsFieldAndACancelledChoiceChangesNothing) {
  LineColors& dialog = open();
  const long before = dialog.colour(3);
  ui::ScriptedDialogs dialogs;
  // The answers are used in order: the click on Cchange[2], for swatch 3, is cancelled, and the
  // one on Cchange[4], for swatch 5, gets 0x123456.
  dialogs.expectColour(std::nullopt).expectColour(0x123456);
  dialog.Cchange[2]->click();
  EXPECT_EQ(dialog.colour(3), before);
  dialog.Cchange[4]->click();
  EXPECT_EQ(dialog.colour(5), 0x123456);
  dialog.ApplyBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(stored(4), 0x123456);
  EXPECT_EQ(stored(2), before);
  EXPECT_EQ(rows(), 1);
}

// With no row to read, the dialog falls back on its built-in colours. The first Apply has to add
// the row and the second to reuse it, or the count below would be 2.
TEST_F(LineColorsTest, AnEmptyTableShowsTheDesignColoursAndApplyTwiceMakesOneRow) {
  programDb->Execute("DELETE FROM tblColor");
  LineColors& dialog = open();
  EXPECT_EQ(dialog.colour(1), 0);
  EXPECT_EQ(dialog.colour(2), 0x0000FF);
  dialog.ApplyBtn->click();
  dialog.ApplyBtn->click();
  EXPECT_EQ(rows(), 1);
  for (int swatch = 1; swatch <= LineColors::kSwatches; ++swatch) EXPECT_EQ(stored(swatch - 1), dialog.colour(swatch));
}

TEST_F(LineColorsTest, CloseStoresNothing) {
  LineColors& dialog = open();
  const long before = stored(0);
  ui::ScriptedDialogs dialogs;
  // Flipping all 24 colour bits gives a value that differs from the stored one whatever that is,
  // so an unwanted save could not go unnoticed.
  dialogs.expectColour(before ^ 0xFFFFFF);
  dialog.Cchange[0]->click();
  dialog.CloseBtn->click();
  EXPECT_FALSE(ui::isFormLoaded("LineColors"));
  EXPECT_EQ(stored(0), before);
}

}  // namespace
}  // namespace vorndialogs
