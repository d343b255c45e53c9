/*
 * Builds a book that sets many different properties and compares two books, so that a test can
 * check what survives a conversion. The builder works through the book's current sheet, which
 * setSheet switches, so the order of its calls decides where a value lands. The comparison checks
 * the book-wide properties first, then each sheet, and leaves the cells to a helper. A mismatch
 * that would make further access invalid stops the function it occurs in.
 */
#include "SampleBooks.h"

#include <gtest/gtest.h>

namespace sheet::testing {

Book everyFeatureBook() {
  Book book;
  book.setNumSheets(2);
  book.setSheetName(1, "Areas");
  book.setSheetName(2, "Spectrum Data");
  book.setSheet(2);
  book.setTextRC(5, 4, "Run 7");
  book.setNumberRC(6, 4, 1486.6);
  // The reference names no sheet, so the name is defined while Spectrum Data is current. Moving
  // this call below setSheet(1) would change what it refers to.
  book.setDefinedName("ExperimentName", "$D$5");
  book.setSheet(1);
  book.setTextRC(1, 8, "Area");
  book.setNumberRC(2, 8, 1200.5);
  book.setNumberRC(3, 8, -3e-7);
  // The formula is entered before the name Areas is defined further down, so the book has to
  // resolve the name later. The sum is that of H2 and H3.
  book.setFormulaRC(4, 8, "SUM(Areas)");
  book.setFormulaRC(2, 9, "H2/'Spectrum Data'!D6");
  // The formulas here give different kinds of result: an error, then the text "Run 7 by me", then
  // TRUE, since 1200.5 is greater than -3e-7.
  book.setFormulaRC(3, 9, "1/0");
  book.setFormulaRC(4, 9, "ExperimentName&\" by \"&\"me\"");
  book.setFormulaRC(5, 9, "H2>H3");
  book.setDefinedName("Areas", "$H$2:$H$3");
  book.setDefinedName("ExperimentName_2", "'Spectrum Data'!$D$5");
  FormatChange header;
  header.font = Font{"Courier", 9, true, true, true, 0x0000FF};
  Border thin{BorderStyle::Thin, 0x00FF00};
  header.left = header.right = header.top = header.bottom = header.innerVertical = thin;
  header.fill = Fill{1, 0x00FFFF, 0xFFFFFF};
  header.alignment = Alignment::Centre;
  book.applyFormat({1, 1, 1, 10}, header);
  FormatChange area;
  area.numberFormat = "##########.000";
  area.locked = false;
  area.fill = Fill{5, 0xFF0000, 0x00FF00};
  book.applyFormat({2, 8, 3, 8}, area);
  FormatChange hidden;
  hidden.hidden = true;
  hidden.bottom = Border{BorderStyle::Dotted, 0x123456};
  book.applyFormat({4, 9, 4, 9}, hidden);
  book.setColWidthUnits(WidthUnits::Twips);
  book.setColWidthTwips(8, 1500);
  book.setColHidden(2, true);
  book.setColText(3, "XPS line");
  book.setRowHeight(2, 400);
  book.setRowHidden(7, true);
  book.setRowText(3, "Scans");
  book.setRowHeadingWidthTwips(1400);
  book.setMaxRow(500);
  book.setMaxCol(26);
  book.setPaletteEntry(9, 0x334455);
  book.view().showTabs = false;
  book.view().showGridLines = false;
  book.setSheetProtected(true);
  book.setBookProtected(true);
  PrintSettings& print = book.printSettings();
  print.header = "&A";
  print.footer = "Page &P";
  print.landscape = true;
  print.gridLines = true;
  print.headings = true;
  print.scale = 80;
  print.fitToPage = true;
  print.fitWide = 2;
  print.leftMargin = 0.5;
  int check = book.objCreate(ObjectKind::CheckBox, {1.2, 7, 1.6, 8});
  book.object(check).text = "Scanned";
  book.setObjValue(check, 1);
  int list = book.objCreate(ObjectKind::DropDown, {2, 8, 4, 9});
  book.object(list).items = "None;One;Both";
  // The items are set before the value, because a list refuses a value beyond its items. Here 2
  // chooses the third, "Both".
  book.setObjValue(list, 2);
  int button = book.objCreate(ObjectKind::Button, {5, 10, 6.5, 11});
  book.object(button).text = "Accumulate";
  book.object(button).visible = false;
  // The length is passed because the literal holds a zero byte after its first eight. Without it
  // the string would end there and lose 16 of its 24 bytes.
  int picture = book.objCreatePicture({2, 14.25, 12, 32.66}, std::string("\x89PNG\r\n\x1a\n\0\xff picture bytes", 24));
  book.object(picture).name = "Chart1";
  book.object(picture).patternStyle = 1;
  book.object(picture).patternForeground = 0xFFFFFF;
  book.object(picture).lineStyle = 0;
  book.objSetSelection(picture);
  book.setSelection(2, 8, 3, 9);
  book.setTopRow(2);
  return book;
}

namespace {

// Takes the sheet as an index from 0, unlike setSheet, which counts from 1.
void expectSameCells(const Book& expected, const Book& actual, int sheet) {
  const Sheet &e = expected.sheets()[sheet], &a = actual.sheets()[sheet];
  // Both maps are walked in step but only the first is checked for its end, so equal sizes are
  // required before the loop.
  ASSERT_EQ(e.cells.size(), a.cells.size());
  for (auto ei = e.cells.begin(), ai = a.cells.begin(); ei != e.cells.end(); ++ei, ++ai) {
    SCOPED_TRACE("cell " + std::to_string(ei->first.row) + "," + std::to_string(ei->first.col));
    // Once the keys differ, later pairs would compare unrelated cells, so the walk stops here. The
    // caller still goes on to the next sheet.
    ASSERT_EQ(ei->first, ai->first);
    const Cell &ec = ei->second, &ac = ai->second;
    EXPECT_EQ(ec.value, ac.value);
    // A cell without a formula has a null pointer, which is compared as an empty text.
    EXPECT_EQ(ec.formula ? ec.formula->text() : "", ac.formula ? ac.formula->text() : "");
    EXPECT_EQ(expected.valueAt(sheet, ei->first.row, ei->first.col),
              actual.valueAt(sheet, ai->first.row, ai->first.col));
    // The format number is an index into the book's own table. The formats themselves are
    // compared, so two books may number them differently.
    EXPECT_EQ(expected.formats()[ec.format], actual.formats()[ac.format]);
  }
}

}  // namespace

void expectSameBook(const Book& expected, const Book& actual) {
  EXPECT_EQ(expected.sheet(), actual.sheet());
  EXPECT_EQ(expected.colWidthUnits(), actual.colWidthUnits());
  EXPECT_EQ(expected.bookProtected(), actual.bookProtected());
  EXPECT_EQ(expected.view(), actual.view());
  EXPECT_EQ(expected.palette(), actual.palette());
  EXPECT_EQ(expected.definedNames(), actual.definedNames());
  // The loop indexes both lists of sheets by the count of the first, so a different count must end
  // the comparison here.
  ASSERT_EQ(expected.numSheets(), actual.numSheets());
  for (int i = 0; i < expected.numSheets(); ++i) {
    const Sheet &e = expected.sheets()[i], &a = actual.sheets()[i];
    SCOPED_TRACE("sheet " + e.name);
    EXPECT_EQ(e.name, a.name);
    EXPECT_EQ(e.columns, a.columns);
    EXPECT_EQ(e.rows, a.rows);
    EXPECT_EQ(e.objects, a.objects);
    EXPECT_EQ(e.print, a.print);
    EXPECT_EQ(e.maxRow, a.maxRow);
    EXPECT_EQ(e.maxCol, a.maxCol);
    EXPECT_EQ(e.isProtected, a.isProtected);
    EXPECT_EQ(e.activeRow, a.activeRow);
    EXPECT_EQ(e.activeCol, a.activeCol);
    EXPECT_EQ(e.selection, a.selection);
    EXPECT_EQ(e.topRow, a.topRow);
    EXPECT_EQ(e.leftCol, a.leftCol);
    EXPECT_EQ(e.selectedObject, a.selectedObject);
    expectSameCells(expected, actual, i);
  }
}

}  // namespace sheet::testing
