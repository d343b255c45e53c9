// The delivered column layout on screen: every heading and value of a visible column whole in
// its cell, for areas as large as a long measurement gives, and a width stored by the user kept.
#include <QApplication>
#include <QFontMetricsF>

#include "ComptblTest.h"
#include "ComptblWindow.h"
#include "dao/Automation.h"
#include "sheet/qt/SheetView.h"

namespace viewer::comptbl::test {
namespace {

const Line kCarbon{"C 1s", 69, 1.0, "6:284.6"};
const Line kOxygen{"O 1s", 440, 2.93, "8:532"};
constexpr double kLargeAreas[] = {184559.234, 1234567.891};

// Two identified areas and a fitted group of two peaks, all with large areas, in the window.
class LargeAreasTest : public ComptblTest {
 protected:
  LargeAreasTest() : spectrum(makeDataset(viewer.doc.get(), 280, 2600)) {
    auto oxygen = measureArea(spectrum.get(), 110, 80, 50);
    auto carbon = measureArea(spectrum.get(), 2580, 2550, 2520);
    assignLine(carbon.get(), kCarbon);
    assignLine(oxygen.get(), kOxygen);
    COM_CHECK(carbon->put_Area(kLargeAreas[0]));
    COM_CHECK(oxygen->put_Area(kLargeAreas[1]));
    auto group = fittedGroup(spectrum.get(), {285.0, 286.5});
    com::ComPtr<IPeakList> peaks;
    COM_CHECK(group->get_Peaks(peaks.out()));
    for (LONG i = 1; i <= 2; ++i) {
      com::ComPtr<IPeak> peak;
      COM_CHECK(peaks->get_Item(i, peak.out()));
      COM_CHECK(peak->put_Area(kLargeAreas[i - 1]));
      COM_CHECK(peak->put_IsIncluded(VARIANT_TRUE));
    }
    viewer.current = spectrum;
  }
  void shown(ComptblObject& shownTable) {
    com::invokeByName(static_cast<IDispatch*>(&shownTable), "cdoc", DISPATCH_PROPERTYPUTREF,
                      {Variant(viewer.dispatch())});
    shownTable.rebuildFromViewer();
    shownTable.window()->resize(1200, 400);
    shownTable.window()->show();
    QApplication::processEvents();
  }

  com::ComPtr<ISpectrumDataset> spectrum;
};

// A cell's text in its font as the sheet draws it on the screen, and the cell's width there.
struct ShownCell {
  std::string text;
  double textWidth;
  int cellWidth;
};

ShownCell shownCell(sheet::SheetView& view, int row, int col) {
  sheet::Book& book = view.book();
  const sheet::Font& font = book.cellFormat(row, col).font;
  QFont qfont(QString::fromStdString(font.name));
  qfont.setPointSizeF(font.size * 96.0 / view.cellArea()->logicalDpiY());
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  const std::string text = book.formattedTextRC(row, col);
  return {text, QFontMetricsF(qfont, view.cellArea()).horizontalAdvance(QString::fromStdString(text)),
          view.rangeRect({row, col, row, col}).width()};
}

TEST_F(LargeAreasTest, EveryHeadingAndValueOfTheDeliveredLayoutIsWholeOnEachSheet) {
  shown(object());
  ASSERT_EQ(number(1, 3, 8), kLargeAreas[1]) << "the O 1s area on the Areas sheet";
  sheet::SheetView& view = *object().window()->comptable;
  sheet::Book& b = object().book();
  // Two pixels of padding on each side of a cell's text.
  constexpr double kPads = 4;
  int values = 0;
  for (int sheet = 1; sheet <= 3; ++sheet) {
    b.setSheet(sheet);
    QApplication::processEvents();
    ASSERT_GE(b.lastRow(), 3) << sheet;
    for (int col = 1; col <= b.maxCol(); ++col) {
      if (b.colHidden(col)) continue;
      for (int row = 1; row <= b.lastRow(); ++row) {
        const ShownCell cell = shownCell(view, row, col);
        if (cell.text.empty()) continue;
        ++values;
        EXPECT_LE(cell.textWidth + kPads, cell.cellWidth)
            << "sheet " << sheet << " row " << row << " column " << col << " '" << cell.text << "'";
      }
    }
  }
  EXPECT_GT(values, 3 * 2 * 10);
}

TEST_F(LargeAreasTest, AWidthTheUserStoredIsKeptThoughTheValuesNeedMore) {
  // As "Save Layout" leaves the Areas sheet's area column: narrower than its values.
  database->Execute("UPDATE tblCompTblNames SET width = 1024 WHERE colnumber = 8 AND sheet = 1");
  auto stored = com::createObject<_Comptbl>("VornViewer.Comptbl");
  putProperty(static_cast<IDispatch*>(stored.get()), "programdb",
              Variant(static_cast<IDispatch*>(dao::automationOf(database).get())));
  auto& storedTable = *static_cast<ComptblObject*>(stored.get());
  shown(storedTable);
  storedTable.rebuildFromViewer();
  sheet::Book& b = storedTable.book();
  b.setSheet(1);
  EXPECT_EQ(b.colWidth(8), 1024) << "after a rebuild";
}

}  // namespace
}  // namespace viewer::comptbl::test
