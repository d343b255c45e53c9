#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ComptblTest.h"
#include "ComptblWindow.h"
#include "sheet/qt/SheetPrint.h"
#include "ui/PrintService.h"
#include "ui/Printing.h"

namespace viewer::comptbl::test {
namespace {

const Line kCarbon{"C 1s", 69, 1.0, "6:284.6"};
const Line kOxygen{"O 1s", 440, 2.93, "8:532"};

// A folder that takes no new file while it lives, for root too (which passes over permissions).
class ReadOnlyFolder {
 public:
  // Taking away the write permission is enough for an ordinary user. Root ignores permissions, so
  // for root the folder is also flagged immutable, which the file system enforces for everyone.
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (geteuid() == 0) immutable_ = setImmutable(true);
  }
  ~ReadOnlyFolder() {
    // The flag goes first: an immutable folder refuses a change of permissions, and the call below
    // would throw inside a destructor.
    if (immutable_) setImmutable(false);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  // False only for root when the immutable flag could not be set; the test then has to be skipped.
  bool holds() const { return geteuid() != 0 || immutable_; }

 private:
  // Reads the folder's flags, changes the one bit and writes them back, so the other flags
  // survive. Returns false if the folder cannot be opened or either request fails, as on a file
  // system without such flags.
  bool setImmutable(bool on) const {
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  std::filesystem::path folder_;
  bool immutable_ = false;
};

// A spectrum with two identified areas and a fitted group of two peaks, shown in the window.
class EditingTest : public ComptblTest {
 protected:
  // Areas fill rows 2 and 3 of the Areas sheet, carbon above oxygen; the two fitted peaks fill
  // rows 2 and 3 of the Peaks sheet. Everything is in place before show rebuilds the table, and
  // the window is shown last so that clicks and keys have a laid-out target.
  EditingTest() : spectrum(makeDataset(viewer.doc.get(), 280, 2600)) {
    oxygen = measureArea(spectrum.get(), 110, 80, 50);
    carbon = measureArea(spectrum.get(), 2580, 2550, 2520);
    assignLine(carbon.get(), kCarbon);
    assignLine(oxygen.get(), kOxygen);
    group = fittedGroup(spectrum.get(), {285.0, 286.5});
    viewer.current = spectrum;
    show();
    window().resize(900, 400);
    window().show();
  }

  ComptblWindow& window() { return *object().window(); }
  sheet::SheetView& view() { return *window().comptable; }
  sheet::Book& b() { return object().book(); }
  // Types into a cell as a user does: the first key opens the editor, Enter ends it.
  void type(int sheet, int row, int col, const QString& text) {
    b().setSheet(sheet);
    b().setActiveCell(row, col);
    // The text must not be empty, as its first character is sent alone, to the cell area.
    QTest::keyClick(view().cellArea(), text.at(0).toLatin1());
    // If that key opened the editor, the remaining keys and Enter go there; otherwise they go on
    // to the cell area.
    QWidget* focus = view().editor()->isVisible() ? static_cast<QWidget*>(view().editor()) : view().cellArea();
    QTest::keyClicks(focus, text.mid(1));
    QTest::keyClick(focus, Qt::Key_Return);
  }
  void click(int row, int col) {
    // A scroll area receives its mouse events on the viewport, so the click is sent there, at the
    // centre of the cell.
    QTest::mouseClick(static_cast<QAbstractScrollArea*>(view().cellArea())->viewport(), Qt::LeftButton, {},
                      view().rangeRect({row, col, row, col}).center());
  }
  bool included(IPeak* peak) {
    VARIANT_BOOL value = VARIANT_FALSE;
    COM_CHECK(peak->get_IsIncluded(&value));
    return value != VARIANT_FALSE;
  }

  com::ComPtr<ISpectrumDataset> spectrum;
  com::ComPtr<IPeak> carbon, oxygen;
  com::ComPtr<ICompositionGroup> group;
};

TEST_F(EditingTest, TheIncludeFlagTakesYAndStarOnly) {
  // The area starts out included and the expected values alternate, so each entry has to change
  // the state the one before it left.
  const std::vector<std::pair<QString, bool>> cases{{"n", false}, {"y", true},    {"no", false},
                                                    {"Y", true},  {"yes", false}, {"*", true}};
  for (const auto& [typed, expected] : cases) {
    type(1, 3, 2, typed);
    EXPECT_EQ(included(oxygen.get()), expected) << typed.toStdString();
    EXPECT_EQ(text(1, 3, 2), expected ? "Y" : "N") << typed.toStdString();
    EXPECT_EQ(text(1, 3, 15).empty(), !expected) << typed.toStdString();
  }
  EXPECT_EQ(b().sheet(), 1);
}

TEST_F(EditingTest, AnAreaOrPeakWithoutLineStaysExcluded) {
  COM_CHECK(oxygen->put_SensitivityFactor(999));
  COM_CHECK(oxygen->put_IsIncluded(VARIANT_FALSE));
  dialogs.expectMsgBox("No XPS line has been assigned to this area.", ui::vbOK);
  type(1, 3, 2, "Y");
  EXPECT_FALSE(included(oxygen.get()));
  EXPECT_EQ(text(1, 3, 2), "N");
  // Data starts in row 2 under the headings, so peakRows index 0 is row 2 of the Peaks sheet and
  // index 1 is row 3.
  com::ComPtr<IPeak> peak = object().lists().peakRows.at(0);
  COM_CHECK(peak->put_SensitivityFactor(999));
  COM_CHECK(peak->put_IsIncluded(VARIANT_FALSE));
  dialogs.expectMsgBox("No XPS line has been assigned to this peak.", ui::vbOK);
  type(2, 2, 2, "*");
  EXPECT_FALSE(included(peak.get()));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(b().sheet(), 2);
}

TEST_F(EditingTest, RenamingAPeakRepaintsTheChart) {
  auto label = com::createObject<IDispatch>("Spectrel.Annotation");
  putProperty(label.get(), "Caption", Variant("P2"));
  // The property's Variant is a temporary that lives to the end of this statement, which keeps its
  // raw pointer valid for the Add call.
  callMethod(getProperty(object().lists().peakRows.at(1).get(), "Annotations").pdispVal, "Add", {Variant(label.get())});
  // One entry has to reach three places, the annotation's caption, the peak's display name and the
  // cell, with a single repaint.
  type(2, 3, 4, "C=O");
  EXPECT_EQ(getProperty(label.get(), "Caption").toString(), "C=O");
  com::Bstr name;
  COM_CHECK(object().lists().peakRows.at(1)->get_DisplayName(name.out()));
  EXPECT_EQ(name.str(), "C=O");
  EXPECT_EQ(text(2, 3, 4), "C=O");
  EXPECT_EQ(viewer.repaints, 1);
}

TEST_F(EditingTest, AnExponentRecalculatesSensitivityNormalisedAreaAndPercent) {
  const double before9 = number(1, 2, 9), before15 = number(1, 2, 15);
  // The exponent is typed in carbon's row but stored on the spectrum, which must also be marked as
  // changed.
  type(1, 2, 21, "1.5");
  double exponent = 0;
  COM_CHECK(spectrum->get_SensFactorExp(&exponent));
  EXPECT_EQ(exponent, 1.5);
  double be = 0;
  COM_CHECK(carbon->get_Be(&be));
  // No cross-section factor is needed here, since carbon's is 1.0.
  EXPECT_NEAR(number(1, 2, 13), std::pow((1486.6 - be) / (1486.6 - 284.6), 1.5), 1e-12);
  EXPECT_NE(number(1, 2, 9), before9);
  EXPECT_NE(number(1, 2, 15), before15);
  EXPECT_NEAR(number(1, 2, 15) + number(1, 3, 15), 100, 1e-9);
  EXPECT_TRUE(getProperty(getProperty(spectrum.get(), "Properties").pdispVal, "Item", {Variant("isDirty")}).toBool());
}

TEST_F(EditingTest, ALineOfTheTableIsFoundWithoutCaseAndAnUnknownOneRestoresTheCell) {
  // Column 23 is locked; the book's designer can open it.
  b().sheets()[0].isProtected = false;
  // Typed on carbon's row: the search ignores case, and column 3 then shows the name as the table
  // spells it.
  type(1, 2, 23, "o 1S");
  EXPECT_EQ(text(1, 2, 3), "O 1s");
  EXPECT_EQ(text(1, 2, 13), "2.93");
  EXPECT_EQ(b().cellFormat(2, 7).font.colour, 255u) << "the carbon area lies outside the O 1s window";
  auto label = com::createObject<IDispatch>("Spectrel.Annotation"),
       line = com::createObject<IDispatch>("Spectrel.Annotation");
  // Added in this order, the second annotation takes the line's text as it was typed and the first
  // stays empty.
  for (IDispatch* each : {label.get(), line.get()})
    callMethod(getProperty(oxygen.get(), "Annotations").pdispVal, "Add", {Variant(each)});
  type(1, 3, 23, "o 1s");
  // The oxygen area lies inside the window of its line, so its cell keeps colour 0 where carbon's
  // got 255.
  EXPECT_EQ(b().cellFormat(3, 7).font.colour, 0u);
  EXPECT_EQ(getProperty(line.get(), "Caption").toString(), "o 1s");
  EXPECT_EQ(getProperty(label.get(), "Caption").toString(), "");
  dialogs.expectMsgBox("The Chemical Id you have entered is not recognized", ui::vbOK);
  type(1, 2, 23, "Xx 9z");
  // The cell returns to the last accepted entry, in its typed spelling, and not to the original C
  // 1s.
  EXPECT_EQ(text(1, 2, 23), "o 1S");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(EditingTest, SelectingARowMakesItsAreaCurrentAndBelowTheDataResetsTheList) {
  click(3, 3);
  EXPECT_EQ(viewer.currentPeak.get(), oxygen.get());
  // With two areas the data ends in row 3, so row 6 is below it: the click resets the list.
  click(6, 3);
  EXPECT_EQ(viewer.resets, 1);
  // Cleared first, so that a click on the heading row that selected anything would show.
  viewer.currentPeak.reset();
  click(1, 3);
  EXPECT_EQ(viewer.currentPeak, nullptr);
  b().setSheet(2);
  click(3, 3);
  EXPECT_EQ(viewer.currentPeak.get(), object().lists().peakRows.at(1).get());
}

TEST_F(EditingTest, DeleteRemovesTheAreaUnderTheCursor) {
  b().setSheet(1);
  b().setActiveCell(2, 2);
  QTest::keyClick(view().cellArea(), Qt::Key_Delete);
  // Stops the test here if the count is wrong, because the next line reads the first element.
  ASSERT_EQ(object().lists().areas.size(), 1u);
  EXPECT_EQ(object().lists().areas[0].get(), oxygen.get());
  EXPECT_EQ(text(1, 2, 3), "O 1s");
  EXPECT_EQ(text(1, 2, 2), "Y") << "the row that moved up keeps its flag";
  EXPECT_EQ(text(1, 3, 3), "");
  EXPECT_EQ(viewer.repaints, 1);
  // On the Composition sheet the key does nothing.
  b().setSheet(3);
  b().setActiveCell(2, 3);
  QTest::keyClick(view().cellArea(), Qt::Key_Delete);
  EXPECT_EQ(object().lists().areas.size(), 1u);
}

TEST_F(EditingTest, ThePopupDeletesTheFittedGroupUnderTheCursor) {
  b().setSheet(2);
  // The cursor is on the second peak, yet the whole group goes, so row 2 empties as well.
  b().setActiveCell(3, 3);
  window().Pop1->item(0)->trigger();
  EXPECT_TRUE(object().lists().groups.empty());
  EXPECT_EQ(text(2, 2, 8), "");
  EXPECT_EQ(b().sheet(), 2);
}

TEST_F(EditingTest, ReCalcRebuildsFromTheViewersCurrentSpectrum) {
  // Measured without an event: only a rebuild shows it.
  measureArea(spectrum.get(), 1500, 1480, 1460);
  EXPECT_EQ(text(1, 4, 3), "");
  b().setSheet(1);
  window().Pop1->item(1)->trigger();
  // The two areas of the fixture and the one just measured.
  EXPECT_EQ(object().lists().areas.size(), 3u);
  EXPECT_NE(text(1, 4, 1), "");
  EXPECT_EQ(b().sheet(), 1);
  fittedGroup(spectrum.get(), {290.0});
  b().setSheet(2);
  window().Pop1->item(1)->trigger();
  // Two peaks from the fixture's group and one from the new group.
  EXPECT_EQ(object().lists().peakRows.size(), 3u);
  EXPECT_EQ(b().sheet(), 2) << "the shown sheet stays";
  measureArea(spectrum.get(), 1000, 980, 960);
  b().setSheet(3);
  window().Pop1->item(1)->trigger();
  // A fourth area now exists in the spectrum, but the list still holds three.
  EXPECT_EQ(object().lists().areas.size(), 3u) << "no rebuild from the Composition sheet";
}

TEST_F(EditingTest, CtrlCAndCtrlVCopyCellText) {
  b().setSheet(2);
  b().setActiveCell(2, 4);
  QTest::keyClick(view().cellArea(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(2, 2, 4), "P1") << "nothing copied yet";
  QTest::keyClick(view().cellArea(), Qt::Key_C, Qt::ControlModifier);
  b().setActiveCell(3, 4);
  QTest::keyClick(view().cellArea(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(2, 3, 4), "P1");
  // A locked cell takes nothing.
  b().setActiveCell(3, 3);
  QTest::keyClick(view().cellArea(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(2, 3, 3), "");
  // With Shift as well the keys are the book's.
  b().setActiveCell(2, 8);
  QTest::keyClick(view().cellArea(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  b().setActiveCell(3, 4);
  QTest::keyClick(view().cellArea(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(2, 3, 4), "P1");
}

TEST_F(EditingTest, TheShiftBoxAppliesWhenItsEntryEnds) {
  QLineEdit* box = window().shiftBox()->edit();
  EXPECT_EQ(box->text(), "0");
  box->setFocus();
  box->clear();
  // A lone minus sign is not yet a number, so a check on each keystroke would wipe it out; the
  // entry is judged when Enter ends it.
  QTest::keyClicks(box, "-");
  EXPECT_EQ(box->text(), "-") << "not reset while typing";
  QTest::keyClicks(box, "0.35");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(viewer.shifts, std::vector<double>{-0.35});
  EXPECT_EQ(number(1, 2, 5), -0.35);
  EXPECT_EQ(box->text(), "-0.35");
  // An emptied box falls back to 0 without asking the viewer for a shift.
  box->clear();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), "0");
  dialogs.expectMsgBox("You may only enter numeric values in this field.", ui::vbOK);
  box->setText("abc");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), "0");
  // Still just the -0.35: neither the empty nor the rejected entry reached the viewer.
  EXPECT_EQ(viewer.shifts.size(), 1u);
}

TEST_F(EditingTest, SaveLayoutStoresTheShownSheetsWidthsOnly) {
  b().setSheet(2);
  b().setColWidth(8, 3000);
  window().Pop1->item(2)->trigger();
  // Ordered by sheet, so index 1 below is the Peaks sheet, whose column 8 was widened; the other
  // two must keep their null widths.
  auto rows = database->OpenRecordset("SELECT sheet, width FROM tblCompTblNames WHERE colnumber = 8 ORDER BY sheet");
  std::vector<com::Variant> widths;
  for (; !rows->Eof(); rows->MoveNext()) widths.push_back(rows->Fields("width")->Value());
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_TRUE(widths[0].isNull());
  // Compared with the width the book reports, not with the 3000 that was set.
  EXPECT_EQ(widths[1].toLong(), b().colWidth(8));
  EXPECT_TRUE(widths[2].isNull());
}

TEST_F(EditingTest, PrintPreviewHidesTheIncludeFlagWhilePrinting) {
  b().setSheet(1);
  std::vector<QString> printed;
  // Runs while the preview is open, the only time the include column is hidden; after the trigger
  // returns, the column must be visible again.
  dialogs.expectForm("Areas", [&](ui::ModalDialog& dialog) {
    EXPECT_TRUE(b().colHidden(2));
    EXPECT_TRUE(b().printSettings().landscape) << "the delivered row";
    ui::RecordingPrintDevice device({210, 297}, 300, 300);
    sheet::SheetPrinter(b()).print(device, "Areas");
    for (const ui::PrintRecord& record : device.records())
      if (record.kind == "text") printed.push_back(record.text);
    dialog.hide();
  });
  window().ActiveBar1->band("MnuFile")->tool("mnuPrintPreview")->trigger();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(b().colHidden(2));
  // Finding C 1s shows that rows were printed at all, which gives the missing Y its meaning.
  EXPECT_NE(std::find(printed.begin(), printed.end(), "C 1s"), printed.end());
  EXPECT_EQ(std::find(printed.begin(), printed.end(), "Y"), printed.end());
  // The Composition sheet has no include flag to hide.
  b().setSheet(3);
  // Hidden by the test beforehand: a preview that restored the column regardless of the sheet
  // would make it visible.
  b().setColHidden(2, true);
  dialogs.expectForm("Composition", [&](ui::ModalDialog& dialog) { dialog.hide(); });
  window().ActiveBar1->band("MnuFile")->tool("mnuPrintPreview")->trigger();
  EXPECT_TRUE(b().colHidden(2));
}

TEST_F(EditingTest, ThePreviewPrintsWherePrintSetupSentThePrints) {
  const auto pdf = std::filesystem::path(fs::programFolder()).parent_path() / "prints" / "areas.pdf";
  std::filesystem::create_directories(pdf.parent_path());
  // The target chosen here is kept and used by the later print from the preview, which asks for no
  // target again.
  dialogs.expectPrinterSetup(ui::PrintTarget{{}, pdf.string()});
  window().ActiveBar1->band("MnuFile")->tool("printsetup")->trigger();
  b().setSheet(1);
  dialogs.expectForm("Areas", [&](ui::ModalDialog& dialog) {
    // The preview is not handed to the callback, so it is looked up among the top-level windows,
    // and its Print action is found by its text.
    for (QWidget* shown : QApplication::topLevelWidgets())
      if (auto* preview = qobject_cast<QPrintPreviewDialog*>(shown); preview && preview->isVisible())
        for (QAction* action : preview->findChildren<QAction*>())
          if (action->text() == "Print") action->trigger();
    EXPECT_FALSE(dialog.isShown()) << "printing closes the preview";
  });
  window().ActiveBar1->band("MnuFile")->tool("mnuPrintPreview")->trigger();
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // PDF files begin with these five characters, so an empty or foreign file would not pass.
  EXPECT_EQ(viewer::test::fileText(pdf).substr(0, 5), "%PDF-");
}

TEST_F(EditingTest, SaveAsWritesTheBookAndAFailureKeepsTheOldFile) {
  const auto folder = std::filesystem::path(fs::programFolder()).parent_path() / "saved";
  std::filesystem::create_directories(folder);
  const auto path = folder / "composition.xlsx";
  dialogs.expectSaveFile("Vorn Save As Dialog", path.string());
  window().ActiveBar1->band("MnuFile")->tool("SaveAs")->trigger();
  ASSERT_TRUE(std::filesystem::exists(path));
  // An xlsx workbook is a zip archive, and such archives start with PK.
  EXPECT_EQ(viewer::test::fileText(path).substr(0, 2), "PK");
  // A folder that cannot be written: its place is taken by a file.
  const auto blocked = folder / "blocked";
  std::ofstream(blocked) << "old";
  dialogs.expectSaveFile("Vorn Save As Dialog", (blocked / "composition.xlsx").string())
      .expectMsgBox("The composition table could not be saved", ui::vbOK);
  window().ActiveBar1->band("MnuFile")->tool("SaveAs")->trigger();
  EXPECT_EQ(viewer::test::fileText(blocked), "old");
  // Cancelled: nothing is written.
  std::filesystem::remove(path);
  dialogs.expectSaveFile("Vorn Save As Dialog", std::nullopt);
  window().ActiveBar1->band("MnuFile")->tool("SaveAs")->trigger();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(EditingTest, SaveAsIntoAReadOnlyFolderIsRefusedAndTheOldFileStays) {
  const auto folder = std::filesystem::path(fs::programFolder()).parent_path() / "read-only";
  std::filesystem::create_directories(folder);
  const auto path = folder / "composition.xlsx";
  std::ofstream(path) << "old";
  {
    // The inner block ends the folder's protection before the checks below, and also when the test
    // is skipped.
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.holds()) GTEST_SKIP() << "the folder cannot be made read-only here";
    dialogs.expectSaveFile("Vorn Save As Dialog", path.string())
        .expectMsgBox("The composition table could not be saved", ui::vbOK);
    window().ActiveBar1->band("MnuFile")->tool("SaveAs")->trigger();
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  EXPECT_EQ(viewer::test::fileText(path), "old");
  // The old file must be the one entry left; a partly written temporary beside it would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace viewer::comptbl::test
