// The print tool: the chart picture and the composition workbook written into the program folder,
// the print hook called by its ProgID with both controls by reference, and the quick-print page
// reading back what the tool wrote.
#include <QSvgRenderer>
#include <fstream>
#include <sys/stat.h>

#include "AnalysisTest.h"
#include "analysistesting/RecordingHook.h"
#include "frmQPrntdlg.h"
#include "frmQprint.h"
#include "fs/MachineRoot.h"
#include "sheet/BookFile.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "ui/PrintService.h"

namespace analysis::test {
namespace {

using testing::RecordingHook;

// Runs the print tool in a shown window and checks the two files it leaves in the program folder,
// the call it makes to the print hook, and the quick-print page that reads those files back. The
// hook is registered per test, so its absence can be tested too. The quick-print tests click the
// print tool first, because the page shows what that click wrote.
class PrintToolTest : public AnalysisTest {
 protected:
  PrintToolTest() {
    start();
    EXPECT_TRUE(started);
    window->resize(1000, 800);
    window->show();
    window->Form_Activate();
  }

  void registerHook() { hook = std::make_unique<RecordingHook>(); }
  void clickPrint() { window->ActiveBar1->band("mnuPlotwiseBand")->tool("print")->trigger(); }
  // The panel is reached in two steps, through the view control's miGSControl.
  com::ComPtr<IDispatch> panel() {
    return com::ComPtr<IDispatch>(
        getProperty(getProperty(window->ViewCtl1(), "miGSControl").pdispVal, "Panel").pdispVal);
  }

  // The names are fixed, so each print replaces the files of the one before.
  std::filesystem::path chartFile() const { return programFolder() / "mychart.wmf"; }
  std::filesystem::path bookFile() const { return programFolder() / "__S.xls"; }

  std::unique_ptr<RecordingHook> hook;
};

TEST_F(PrintToolTest, WithoutAHookBothFilesAreWrittenAndTheHookIsMissed) {
  // Leftover content that is no picture: the check below fails unless the tool replaces it.
  std::ofstream(chartFile()) << "stale";
  dialogs.expectMsgBox("Print Hook not available", ui::vbOK);
  clickPrint();
  EXPECT_EQ(dialogs.pending(), 0u);
  std::ifstream chart(chartFile());
  const std::string svg((std::istreambuf_iterator<char>(chart)), {});
  // The file is named .wmf, but its content is SVG.
  EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg)).isValid());
  sheet::Book book;
  sheet::readEx(book, bookFile().string());
  EXPECT_EQ(book.numSheets(), 3);
}

TEST_F(PrintToolTest, TheHookGetsBothControlsByReferenceAndThePanelStaysAsItWas) {
  registerHook();
  // The value is ordered blue, green, red: C0, FF, EE. Written as an SVG colour it would be
  // #eeffc0, which is what the picture is searched for below.
  putProperty(panel().get(), "Color", Variant(0x00C0FFEEL));
  putProperty(panel().get(), "BackImage", Variant("back.png"));
  clickPrint();
  ASSERT_EQ(RecordingHook::calls().size(), 1u);
  const auto& call = RecordingHook::calls()[0];
  // Each argument is a reference to a variant, not the object itself; a hook has to look through
  // it to reach the control.
  EXPECT_EQ(call.types, (std::vector<VARTYPE>{VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT}));
  EXPECT_EQ(call.objects, (std::vector<IDispatch*>{window->ViewCtl1(), window->Comptbl1()}));
  // Drawing the picture on white must not leave the panel changed, so both properties are read
  // back after the print.
  EXPECT_EQ(getProperty(panel().get(), "Color").toLong(), 0x00C0FFEEL);
  EXPECT_EQ(getProperty(panel().get(), "BackImage").toString(), "back.png");
  // The picture is drawn on white, whatever the panel's colour.
  std::ifstream chart(chartFile());
  const std::string svg((std::istreambuf_iterator<char>(chart)), {});
  EXPECT_NE(svg.find("#ffffff"), std::string::npos);
  EXPECT_EQ(svg.find("#eeffc0"), std::string::npos);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(PrintToolTest, AFolderThatCannotTakeTheFilesIsSaidAndTheHookStillOpens) {
  registerHook();
  // Folders standing under the files' names keep the files from being written.
  std::filesystem::create_directory(chartFile());
  std::filesystem::create_directory(bookFile());
  // With something inside, the folders cannot be removed as empty ones either.
  std::ofstream(chartFile() / "keep") << "x";
  std::ofstream(bookFile() / "keep") << "x";
  // The chart is written before the workbook, and a failure of the first does not keep the second
  // from being tried.
  dialogs.expectMsgBox("The chart picture could not be written to " + chartFile().string(), ui::vbOK);
  dialogs.expectMsgBox("The composition workbook could not be written to " + bookFile().string(), ui::vbOK);
  clickPrint();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(RecordingHook::calls().size(), 1u);
}

TEST_F(PrintToolTest, QuickPrintReadsBackTheWorkbookCellForCellAndStoresItsSettings) {
  registerHook();
  // `book` is a bare pointer taken from this variant, which therefore stays in scope for the whole
  // test.
  const Variant workbook = getProperty(window->Comptbl1(), "Comptbl");
  IDispatch* book = workbook.pdispVal;
  // A sheet other than the first shows that the selected sheet travels with the file.
  putProperty(book, "Sheet", Variant(3L));
  clickPrint();
  auto& dialog = dynamic_cast<frmQPrntdlg&>(ui::forms().load("frmQPrntdlg"));
  dialog.Shead->setChecked(true);
  // A comma and quotes in the name, as both have a meaning in the settings file.
  dialog.CompanyName->setText("Corvane, \"XPS\"");
  dialog.PrintBtn->click();
  // Printing also saves the dialog's settings, so loading them from the program folder must give
  // the same values.
  EXPECT_EQ(LoadQPrint(programFolder()), dialog.Settings());
  auto* page = dynamic_cast<frmQprint*>(ui::forms().find("frmQprint"));
  ASSERT_TRUE(page);
  // The two info lines are empty but keep their places, hence the two line ends after the name.
  EXPECT_EQ(page->COHeader->toPlainText(), "Corvane, \"XPS\"\n\n");
  EXPECT_EQ(page->SStatX[0]->text(), "Proj:");
  EXPECT_FALSE(page->SChart->pixmap().isNull());
  const sheet::Book& shown = page->F1Book1->book();
  EXPECT_EQ(shown.sheet(), 3);
  const long lastRow = getProperty(book, "LastRow").toLong(), lastCol = getProperty(book, "LastCol").toLong();
  // With no cells the loops below would pass without comparing anything.
  ASSERT_GT(lastRow * lastCol, 0);
  // Rows and columns count from 1 on both sides.
  for (long row = 1; row <= lastRow; ++row)
    for (long col = 1; col <= lastCol; ++col)
      EXPECT_EQ(shown.formattedTextRC(static_cast<int>(row), static_cast<int>(col)),
                getProperty(book, "FormattedTextRC", {Variant(row), Variant(col)}).toString())
          << row << "," << col;
  // The advanced button calls the same hook again, which makes two calls with the one from the
  // print tool.
  dialog.BtnAdvanced->click();
  EXPECT_EQ(RecordingHook::calls().size(), 2u);
  ui::forms().unload("frmQprint");
  ui::forms().unload("frmQPrntdlg");
}

TEST_F(PrintToolTest, WithoutAPrinterTheQuickPrintPageGoesToThePdfFileAskedForAndNotIntoTheProgramFolder) {
  // With a printer set up the page would go there and no file would be asked for.
  if (ui::hasPrinter()) GTEST_SKIP() << "a printer is set up";
  registerHook();
  clickPrint();
  auto& dialog = dynamic_cast<frmQPrntdlg&>(ui::forms().load("frmQPrntdlg"));
  dialog.PrintBtn->click();
  auto* page = dynamic_cast<frmQprint*>(ui::forms().find("frmQprint"));
  ASSERT_TRUE(page);
  const std::filesystem::path pdf = fs::dataFolder() / "quick print.pdf";
  dialogs.expectSaveFile("Print to PDF file", pdf.string());
  page->cmdbtn->click();
  // The second print asks again, and replaces the first page only on Yes.
  dialogs.expectSaveFile("Print to PDF file", pdf.string()).expectMsgBox("already exists", ui::vbYes);
  page->cmdbtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  std::ifstream printed(pdf);
  // Five characters are enough for the mark that a PDF file starts with.
  std::string start(5, ' ');
  printed.read(start.data(), 5);
  EXPECT_EQ(start, "%PDF-");
  // The whole tree is searched, so a PDF in a subfolder would be found as well.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(programFolder()))
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
  ui::forms().unload("frmQprint");
  ui::forms().unload("frmQPrntdlg");
}

}  // namespace
}  // namespace analysis::test
