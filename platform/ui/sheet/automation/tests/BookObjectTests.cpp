// The workbook as a script reaches it: created by ProgID, members called by name.
#include <QTest>

#include "sheet/BookObject.h"
#include "uitesting/UiTest.h"
#include "sheet/qt/DesignerDialog.h"
#include "testing/TempMachineRoot.h"

namespace sheet {
namespace {

using com::Variant;

// Reaches the workbook through IDispatch and member names alone, so name lookup and argument
// conversion are tested along with the book. Each test gets a fresh fixture and with it a fresh
// book.
class ScriptedBook : public ui::testing::UiTest {
 protected:
  Variant get(const char* name, std::initializer_list<Variant> args = {}) {
    return com::getProperty(book.get(), name, args);
  }
  // The new value comes last, after any indexes: {2, 8, 12} puts 12 into row 2, column 8.
  void put(const char* name, std::initializer_list<Variant> args) {
    com::invokeByName(book.get(), name, DISPATCH_PROPERTYPUT, args);
  }
  Variant call(const char* name, std::initializer_list<Variant> args = {}) {
    return com::callMethod(book.get(), name, args);
  }

  // Created without a host, so the object owns its book, which starts with the single sheet
  // "Sheet1".
  com::ComPtr<IDispatch> book = com::createObject<IDispatch>(kBookProgId);
};

TEST_F(ScriptedBook, CellsFormulasAndNamesAnswerByMemberName) {
  put("NumSheets", {3});
  put("SheetName", {1, "Areas"});
  put("TextRC", {1, 8, "Area"});
  put("NumberRC", {2, 8, 12});
  put("NumberRC", {3, 8, 30});
  // The range runs far past the filled rows and includes the heading in H1; neither may disturb
  // the sum.
  put("DefinedName", {"Areas", "$H$1:$H$16384"});
  put("FormulaRC", {2, 14, "100*H2/SUM(Areas)"});
  EXPECT_EQ(get("FormulaRC", {2, 14}).toString(), "100*H2/SUM(Areas)");
  // H2 is 12 and the column adds up to 12 + 30 = 42, so the share is about 28.57.
  EXPECT_DOUBLE_EQ(get("NumberRC", {2, 14}).toDouble(), 100.0 * 12 / 42);
  // H3 is the lowest filled cell and the formula in N2 the rightmost, so the two answers come from
  // different cells.
  EXPECT_EQ(get("LastRow").toLong(), 3);
  EXPECT_EQ(get("LastCol").toLong(), 14);
  put("ColHidden", {2, true});
  EXPECT_TRUE(get("ColHidden", {2}).toBool());
  EXPECT_EQ(get("SheetName", {1}).toString(), "Areas");
}

TEST_F(ScriptedBook, TheActiveCellComesBackThroughByReferenceArguments) {
  call("SetActiveCell", {101, 1});
  // Both start at 0, so the 101 and 1 below can only have been written by the call. They must
  // outlive it, since it receives pointers to them.
  Variant row(0L), col(0L);
  call("GetActiveCell", {Variant::byRef(&row), Variant::byRef(&col)});
  EXPECT_EQ(row.toLong(), 101);
  EXPECT_EQ(col.toLong(), 1);
}

TEST_F(ScriptedBook, RefusalsCarryTheirTextAndSource) {
  try {
    // The closing parenthesis is missing.
    put("FormulaRC", {1, 1, "SUM(A1"});
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_NE(e.description().find("Invalid formula"), std::string::npos) << e.description();
    EXPECT_EQ(e.source(), kBookProgId);
  }
  // 3 is not a file type that WriteEx accepts.
  EXPECT_THROW(call("WriteEx", {"x", 3}), com::ComError);
  // A new book has one sheet, so there is no second to activate.
  EXPECT_THROW(put("Sheet", {2}), com::ComError);
}

TEST_F(ScriptedBook, WorkbooksGoToFilesAndComeBackWithTheirPictures) {
  ::testing::TempMachineRoot root;
  std::string picture = (root.path() / "chart.png").string();
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));
  LONG id = call("ObjCreatePicture", {2.0, 14.25, 12.0, 32.66, picture.c_str()}).toLong();
  put("ObjName", {id, "Chart1"});
  // ObjPatternStyle takes no id and fails unless an object is selected.
  call("ObjSetSelection", {id});
  put("ObjPatternStyle", {1});
  std::string file = (root.path() / "_pd.vts").string();
  call("WriteEx", {file.c_str(), 5});
  // A second book, so everything checked from here on must have come from the file.
  auto other = com::createObject<IDispatch>(kBookProgId);
  com::callMethod(other.get(), "ReadEx", {file.c_str()});
  LONG found = com::callMethod(other.get(), "ObjNameToID", {"Chart1"}).toLong();
  // Ids are kept in the file, not handed out anew on reading.
  EXPECT_EQ(found, id);
  Variant x1(0.0), y1(0.0), x2(0.0), y2(0.0);
  com::callMethod(other.get(), "ObjGetPos",
                  {found, Variant::byRef(&x1), Variant::byRef(&y1), Variant::byRef(&x2), Variant::byRef(&y2)});
  EXPECT_DOUBLE_EQ(y1.toDouble(), 14.25);
  EXPECT_DOUBLE_EQ(x2.toDouble(), 12.0);
  Variant left(0L), top(0L), right(0L), bottom(0L);
  com::callMethod(
      other.get(), "ObjPosToTwipsEx",
      {found, Variant::byRef(&left), Variant::byRef(&top), Variant::byRef(&right), Variant::byRef(&bottom)});
  // The column widths are the defaults, so x1 = 2 is two whole columns from the left edge.
  EXPECT_EQ(left.toLong(), 2 * kDefaultColumnTwips);
  EXPECT_EQ(top.toLong(), std::lround(14.25 * kDefaultRowTwips));
}

// Covers the other way to get the object: wrapped around a host's book, with no creation by
// ProgID.
TEST(HostBook, AControlHandsOutItsLiveBook) {
  Book host;
  host.setNumSheets(3);
  host.setSheet(2);
  host.setNumberRC(2, 10, 1.23456);
  FormatChange fwhm;
  fwhm.numberFormat = "############.000";
  host.applyFormat({2, 10, 2, 10}, fwhm);
  host.setColHidden(11, true);
  com::ComPtr<IF1Book> object = bookObject(host);
  IDispatch* book = object.get();
  EXPECT_EQ(com::getProperty(book, "Sheet").toLong(), 2);
  // Three decimals turn 1.23456 into 1.235.
  EXPECT_EQ(com::getProperty(book, "FormattedTextRC", {2, 10}).toString(), "1.235");
  EXPECT_TRUE(com::getProperty(book, "ColHidden", {11}).toBool());
  // Changed on the host after the object was made: LastRow moves from 2 to 3 only if both share
  // one book.
  host.setNumberRC(3, 10, 2);
  EXPECT_EQ(com::getProperty(book, "LastRow").toLong(), 3);
}

TEST_F(ScriptedBook, TheDesignerChangesFormatsNamesSheetsProtectionAndPage) {
  // Must be set up before LaunchDesigner, which runs the dialog; the callback fills it in while
  // that call is still under way.
  script.expectForm("Worksheet Designer", [](ui::ModalDialog& dialog) {
    auto& designer = dynamic_cast<DesignerDialog&>(dialog);
    designer.format.numberFormat->setCurrentText("0.00");
    designer.format.bold->setChecked(true);
    designer.sheets->item(0, 0)->setText("Presentation");
    designer.names->insertRow(0);
    designer.names->setItem(0, 0, new QTableWidgetItem("ExperimentName_2"));
    // Uses the sheet name entered just above, which is accepted in the same step.
    designer.names->setItem(0, 1, new QTableWidgetItem("Presentation!$D$8"));
    designer.sheetProtected->setChecked(true);
    designer.page.header->setText("&A");
    designer.page.footer->setText("Page &P");
    designer.accept();
  });
  put("NumberRC", {1, 1, 2.5});
  call("LaunchDesigner");
  EXPECT_EQ(get("FormattedTextRC", {1, 1}).toString(), "2.50");
  EXPECT_EQ(get("SheetName", {1}).toString(), "Presentation");
  EXPECT_EQ(get("DefinedName", {"ExperimentName_2"}).toString(), "Presentation!$D$8");
  EXPECT_TRUE(get("EnableProtection").toBool());
}

TEST_F(ScriptedBook, ADesignerChangeTheBookRefusesIsShownAndNothingApplied) {
  script.expectForm("Worksheet Designer", [this](ui::ModalDialog& dialog) {
    auto& designer = dynamic_cast<DesignerDialog&>(dialog);
    designer.sheets->item(0, 0)->setText("Bad:Name");
    designer.format.numberFormat->setCurrentText("0.00");
    // Expected before accept(), because the refusal shows its message box during that call.
    script.expectMsgBox("Invalid sheet name", ui::vbOK);
    designer.accept();
    EXPECT_TRUE(designer.isVisible());
    // A refused accept leaves the dialog open, so it has to be closed for LaunchDesigner to
    // return.
    designer.reject();
  });
  put("NumberRC", {1, 1, 2.5});
  call("LaunchDesigner");
  // The number format was valid, yet it is dropped along with the bad sheet name; otherwise this
  // would read "2.50".
  EXPECT_EQ(get("FormattedTextRC", {1, 1}).toString(), "2.5");
  EXPECT_EQ(get("SheetName", {1}).toString(), "Sheet1");
}

}  // namespace
}  // namespace sheet
