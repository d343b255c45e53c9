// The preferences dialog offscreen: driven through its widgets and the column grid's edits,
// shown modally through scripted dialogs.
#include <gtest/gtest.h>

#include "ColumnNumbers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <limits>

#include "layoutor/PrefForm.h"
#include "ui/OptionArray.h"
#include "ui/PageControl.h"
#include "uitesting/UiTest.h"

namespace layoutor {
namespace {

class PagesDlg : public ui::testing::UiTest {
 protected:
  // Shows the dialog modally; `drive` works it before OK or Cancel is clicked.
  int run(TPagesDlg& dialog, std::function<void(TPagesDlg&)> drive, bool ok) {
    // The script has to be set before ShowModal, which does not return until the click closes the
    // dialog. A form of another type makes the cast throw.
    script.expectForm("PagesDlg", [drive, ok](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<TPagesDlg&>(shown);
      form.show();
      drive(form);
      QTest::mouseClick(ok ? form.OKBtn : form.CancelBtn, Qt::LeftButton);
    });
    // The result comes from the button clicked: mrOK or mrCancel.
    return dialog.ShowModal();
  }

  // Lets the grid's one-shot timer run: 2 ms, which the system's timers take as 10.
  void settle() { advanceWhileRunning(20); }

  // Row 1 is the header and rows 2 to 17 hold the sixteen column names. The formatted text is what
  // the grid displays.
  static std::vector<std::string> gridColumn(const TPagesDlg& dialog, int col) {
    std::vector<std::string> texts;
    for (int row = 2; row <= 17; ++row) texts.push_back(dialog.ColumnBook.formattedTextRC(row, col));
    return texts;
  }

  // Sorting moves the rows, so tests look a name up again after each settle. 0 means the name is
  // not there.
  static int rowOf(const TPagesDlg& dialog, const std::string& name) {
    for (int row = 2; row <= 17; ++row)
      if (dialog.ColumnBook.textRC(row, 1) == name) return row;
    return 0;
  }

  fs::IniFile ini;
};

TEST_F(PagesDlg, ShowsThePeakFitSettingsOnTheTextBoxPage) {
  TPagesDlg dialog(nullptr, ini);
  EXPECT_EQ(dialog.windowTitle(), "Layoutor Preferences");
  EXPECT_EQ(dialog.size(), QSize(589, 328));
  ASSERT_EQ(dialog.PageControl1->count(), 2);
  EXPECT_EQ(dialog.PageControl1->tabText(0), "Chart");
  EXPECT_EQ(dialog.PageControl1->tabText(1), "Text Boxes");
  EXPECT_EQ(dialog.PageControl1->currentIndex(), 1);
  // The dialog is not shown yet, so isVisible would be false for any child. isVisibleTo tells
  // whether the button would appear along with the dialog.
  EXPECT_FALSE(dialog.BtnIni->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.RGApply->value(), 0);
  EXPECT_EQ(dialog.RGBkMode->value(), bmMatchChart);
  EXPECT_EQ(dialog.SampleLabel->text(), "Peak     BE       Fwhm      Area  ");
  EXPECT_EQ(dialog.FontLabel->text(), "Font: MS Sans Serif, 8 pt, normal");
  EXPECT_EQ(dialog.ColumnBook.textRC(1, 1), "Col");
  EXPECT_EQ(dialog.ColumnBook.textRC(1, 2), "Order");
  EXPECT_EQ(dialog.ColumnBook.maxRow(), 17);
  EXPECT_EQ(dialog.ColumnBook.textRC(2, 1), "XPSLine");
  // Column 4 is the sort key: the place in the list, or 99 for a column not listed. Until the
  // timer has run the rows are unsorted, so ChemID with its 1 is the fifteenth.
  EXPECT_EQ(gridColumn(dialog, 4), (std::vector<std::string>{"99", "99", "99", "2", "4", "99", "99", "3", "99", "99",
                                                             "99", "99", "99", "99", "1", "99"}));
  settle();
  // Sorted by the key in column 4, with the twelve names that share 99 in alphabetical order after
  // the four listed ones.
  EXPECT_EQ(gridColumn(dialog, 1),
            (std::vector<std::string>{"ChemID", "CorrBe", "Fwhm", "Area", "AccumTime", "Assmy", "Atom%", "ChemShift",
                                      "CrossSec", "Exp", "Gauss", "Group%", "NormArea", "PeakID", "Scans", "XPSLine"}));
  EXPECT_EQ(dialog.ColumnBook.row(), 2);
  EXPECT_EQ(dialog.ColumnBook.col(), 2);
  EXPECT_EQ(dialog.ColumnBook.topRow(), 2);
}

TEST_F(PagesDlg, ASwatchClickedSetsTheSpecificColourAndOkStoresIt) {
  TPagesDlg dialog(nullptr, ini);
  EXPECT_EQ(run(
                dialog,
                [](TPagesDlg& d) {
                  QTest::mouseClick(d.Swatch(10), Qt::LeftButton);
                  // Clicking a swatch also switches the background mode; the radio button need not
                  // be chosen first.
                  EXPECT_EQ(d.RGBkMode->value(), bmSpecificColour);
                  EXPECT_EQ(d.SelectedSwatch(), 10);
                  EXPECT_EQ(d.SelectionFrame->geometry(), QRect(41, 33, 22, 22));
                  // The mark sits 5 pixels inside the frame on each side: 41 + 5 = 46, and 22 - 2
                  // * 5 = 12.
                  EXPECT_EQ(d.HighlightMark->geometry(), QRect(46, 38, 12, 12));
                  EXPECT_EQ(d.SampleLabel->palette().color(QPalette::Window), QColor(0, 0, 0x80));
                  EXPECT_TRUE(d.SampleLabel->autoFillBackground());
                },
                true),
            ui::mrOK);
  EXPECT_EQ(ini.value(kPeakFitSection, "BackgroundMode"), "2");
  // The colour is stored as a decimal number with blue in the high byte, so QColor(0, 0, 0x80)
  // becomes 0x800000.
  EXPECT_EQ(ini.value(kPeakFitSection, "BackgroundColor"), std::to_string(0x800000));
  // OK writes the other box's section too, and the swatch has not changed its mode.
  EXPECT_EQ(ini.value(kCompTableSection, "BackgroundMode"), "1");
}

TEST_F(PagesDlg, AColourOutsideThePaletteSurvivesOpenAndOk) {
  // 1193046 is 0x123456. Red is the low byte, which gives the sample colour 0x56, 0x34, 0x12.
  ini = fs::IniFile("[TextBoxPeakFit]\nBackgroundColor=1193046\nBackgroundMode=2\n");
  TPagesDlg dialog(nullptr, ini);
  EXPECT_EQ(dialog.SelectedSwatch(), TPagesDlg::kNoSwatch);
  EXPECT_FALSE(dialog.SelectionFrame->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.SampleLabel->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  run(
      dialog,
      [](TPagesDlg& d) {
        // Leaving the specific colour and returning to it must not replace the stored value with
        // one from the palette.
        d.RGBkMode->option(bmMatchChart)->click();
        d.RGBkMode->option(bmSpecificColour)->click();
      },
      true);
  EXPECT_EQ(ini.value(kPeakFitSection, "BackgroundColor"), "1193046");
  EXPECT_EQ(ini.value(kPeakFitSection, "BackgroundMode"), "2");
}

TEST_F(PagesDlg, ApplyToBothThenOkStoresTheSameSettingsTwice) {
  TPagesDlg dialog(nullptr, ini);
  run(
      dialog,
      [](TPagesDlg& d) {
        d.CBAutoGenerate->click();
        QTest::mouseClick(d.Swatch(33), Qt::LeftButton);
        // The order matters: both changes are made on the first box, then copied, and only then is
        // the second box shown to check that they arrived.
        QTest::mouseClick(d.BtnBoth, Qt::LeftButton);
        d.RGApply->option(1)->click();
        EXPECT_TRUE(d.CBAutoGenerate->isChecked());
        EXPECT_EQ(d.SelectedSwatch(), 33);
      },
      true);
  for (const char* key : {"BackgroundColor", "BackgroundMode", "AutoGenerate", "Center", "Top", "ColumnOrder"})
    EXPECT_EQ(ini.value(kPeakFitSection, key), ini.value(kCompTableSection, key)) << key;
  for (const char* key : {"Charset", "Color", "Size", "Name", "Pitch", "Style"})
    EXPECT_EQ(ini.value("TextBoxPeakFitFont", key), ini.value("TextBoxCompTableFont", key)) << key;
  // Equal sections alone do not tell what was stored, so two actual values are checked as well.
  EXPECT_EQ(ini.value(kCompTableSection, "AutoGenerate"), "1");
  EXPECT_EQ(ini.value(kCompTableSection, "ColumnOrder"), "23,7,10,8");
}

TEST_F(PagesDlg, TheFontChosenIsShownAndKept) {
  TPagesDlg dialog(nullptr, ini);
  // Set before the click, because the click opens the font dialog and returns after it is closed.
  script.expectFont(ui::FontChoice{"DejaVu Sans", 12, true, true, false, false});
  QTest::mouseClick(dialog.BtnFont, Qt::LeftButton);
  EXPECT_EQ(dialog.FontLabel->text(), "Font: DejaVu Sans, 12 pt, bold, italic");
  EXPECT_EQ(dialog.SampleLabel->font().pointSize(), 12);
  EXPECT_TRUE(dialog.SampleLabel->font().bold());
  EXPECT_EQ(dialog.PeakFit().font.name, "DejaVu Sans");
  // No choice stands for a cancelled font dialog; the font chosen before must remain.
  script.expectFont(std::nullopt);
  QTest::mouseClick(dialog.BtnFont, Qt::LeftButton);
  EXPECT_EQ(dialog.PeakFit().font.size, 12);
}

TEST_F(PagesDlg, AnOrderOfOneOnAnExcludedColumnInsertsItFirst) {
  TPagesDlg dialog(nullptr, ini);
  settle();
  sheet::Book& grid = dialog.ColumnBook;
  // Looked up after settle, since the first sort moves XPSLine from the top row to the bottom one.
  const int row = rowOf(dialog, "XPSLine");
  grid.setActiveCell(row, 2);
  std::string editText;
  ASSERT_TRUE(grid.startEdit(editText));
  ASSERT_TRUE(grid.endEdit("1"));
  // Position 1 puts column 3 in front and shifts the others by one; none is dropped.
  EXPECT_EQ(columnsOf(dialog.PeakFit().columns), (std::vector<int>{3, 23, 7, 10, 8}));
  EXPECT_EQ(grid.formattedTextRC(row, 2), "1");
  // The order numbers change at once, while the rows stay where they are until the timer runs.
  EXPECT_EQ(grid.formattedTextRC(rowOf(dialog, "ChemID"), 2), "2");
  settle();
  const auto names = gridColumn(dialog, 1);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"XPSLine", "ChemID", "CorrBe", "Fwhm", "Area", "AccumTime"}));
  const auto orders = gridColumn(dialog, 2);
  // An unlisted column shows 0 in the order column, although its sort key is 99.
  EXPECT_EQ(std::vector<std::string>(orders.begin(), orders.begin() + 6),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "0"}));

  grid.setActiveCell(rowOf(dialog, "CorrBe"), 2);
  // An order of 0 takes the column out: CorrBe is column 7, which is missing from the list below.
  ASSERT_TRUE(grid.endEdit("0"));
  EXPECT_EQ(columnsOf(dialog.PeakFit().columns), (std::vector<int>{3, 23, 10, 8}));
}

TEST_F(PagesDlg, AnEditThatIsNoWholeNumberIsCancelled) {
  TPagesDlg dialog(nullptr, ini);
  settle();
  sheet::Book& grid = dialog.ColumnBook;
  // After the sort row 3 is CorrBe, whose order is 2.
  grid.setActiveCell(3, 2);
  // The whole text must be a number, so "2 " is refused for its trailing blank even though the
  // value would be unchanged.
  for (const char* text : {"x", "1.5", "", "2 "}) {
    EXPECT_FALSE(grid.endEdit(text)) << text;
    EXPECT_EQ(grid.formattedTextRC(3, 2), "2") << text;
  }
  EXPECT_EQ(columnsOf(dialog.PeakFit().columns), (std::vector<int>{23, 7, 10, 8}));
}

TEST_F(PagesDlg, TheHeaderRowAndTheNameColumnCannotBeEdited) {
  TPagesDlg dialog(nullptr, ini);
  sheet::Book& grid = dialog.ColumnBook;
  std::string text;
  for (const auto& [row, col, editable] : {std::tuple{1, 2, false}, {1, 1, false}, {5, 1, false}, {5, 2, true}}) {
    // startEdit takes no cell and works on the active one, so that has to be set first.
    grid.setActiveCell(row, col);
    EXPECT_EQ(grid.startEdit(text), editable) << row << "," << col;
  }
}

TEST_F(PagesDlg, SettingsForShowsTheCompositionBox) {
  ini = fs::IniFile("[TextBoxCompTable]\nAutoGenerate=1\nBackgroundMode=0\nColumnOrder=26\n");
  TPagesDlg dialog(nullptr, ini);
  // Only the composition box has settings in the file, so the peak fit box shown first keeps its
  // default.
  EXPECT_FALSE(dialog.CBAutoGenerate->isChecked());
  dialog.RGApply->option(1)->click();
  EXPECT_TRUE(dialog.CBAutoGenerate->isChecked());
  EXPECT_EQ(dialog.RGBkMode->value(), bmTransparent);
  EXPECT_FALSE(dialog.SampleLabel->autoFillBackground());
  EXPECT_EQ(dialog.ColumnBook.formattedTextRC(rowOf(dialog, "CrossSec"), 4), "1");
  // The stored order replaces the default one and is not added to it: ChemID, first by default, is
  // now unlisted.
  EXPECT_EQ(dialog.ColumnBook.formattedTextRC(rowOf(dialog, "ChemID"), 4), "99");
}

TEST_F(PagesDlg, CancelWritesNothing) {
  ini = fs::IniFile("[Other]\nKey=1\n");
  const std::string before = ini.text();
  TPagesDlg dialog(nullptr, ini);
  EXPECT_EQ(run(
                dialog,
                [](TPagesDlg& d) {
                  d.CBAutoGenerate->click();
                  QTest::mouseClick(d.Swatch(3), Qt::LeftButton);
                },
                false),
            ui::mrCancel);
  // The whole text is compared, so neither a changed value nor a newly added section would go
  // unnoticed.
  EXPECT_EQ(ini.text(), before);
}

TEST_F(PagesDlg, TheOwnerOnlyConstructorRefuses) {
  try {
    TPagesDlg refused(nullptr);
    // Reached only if the constructor does not throw.
    FAIL() << "constructed";
  } catch (const std::logic_error& error) { EXPECT_STREQ(error.what(), "Private constructor of TPagesDlg called"); }
}

TEST(FontText, NamesTheStylesInOrderOrNormal) {
  TextFont font;
  font.name = "Arial";
  // A negative size is shown by its magnitude.
  font.size = -12;
  EXPECT_EQ(FontText(font), "Font: Arial, 12 pt, normal");
  font.strikeout = font.underline = font.bold = true;
  EXPECT_EQ(FontText(font), "Font: Arial, 12 pt, bold, underline, strikeout");
  // The magnitude of the smallest int does not fit in an int, so the text has to be formed in a
  // wider type. The font itself is limited to 1000 points.
  font.size = std::numeric_limits<int>::min();
  EXPECT_EQ(FontText(font), "Font: Arial, 2147483648 pt, bold, underline, strikeout");
  EXPECT_EQ(QFontOf(font).pointSize(), 1000);
}

}  // namespace
}  // namespace layoutor
