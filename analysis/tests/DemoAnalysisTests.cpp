// The demonstration project as an analyst meets it: its analysis loaded through the project
// browser, the composition table read off the window and edited with the keyboard.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <algorithm>

#include "AnalysisTest.h"
#include "chart/ChartWidget.h"
#include "charttesting/RecordingCanvas.h"
#include "DemoPicture.h"
#include "fs/MachineRoot.h"
#include "sheet/qt/SheetView.h"
#include "testing/PeerProcess.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "uitesting/FormCheck.h"
#include "vb/Conversions.h"

namespace analysis::test {
namespace {

constexpr long kPeaksSheet = 2;

class DemoAnalysisTest : public AnalysisTest {
 protected:
  DemoAnalysisTest() {
    const auto [status, output] =
        ::testing::runCommand(std::string("'") + ANALYSIS_DEMO + "' '" + SAMPLE_DATA_FILE + "' 2>&1");
    EXPECT_EQ(status, 0) << output;
    demo = (fs::dataFolder() / "Demo.mdb").string();
  }
  // The demo's analysis loaded, as the window shows it.
  void loaded() {
    start(demo);
    ASSERT_TRUE(started);
    window->resize(1400, 900);
    window->show();
    LoadDemoAnalysis(*window);
    QApplication::processEvents();
  }
  // As the program shows it: the whole 1280 x 800 screen, its frame included.
  void loadedOnTheScreen() {
    start(demo);
    if (!started) return;
    window->show();
    window->resize(QSize(1280, 800) - (window->frameGeometry().size() - window->size()));
    window->move(0, 0);
    LoadDemoAnalysis(*window);
    QApplication::processEvents();
  }
  IDispatch* book() { return getProperty(window->Comptbl1(), "Comptbl").pdispVal; }
  std::string cell(long row, long column) {
    putProperty(book(), "Sheet", Variant(kPeaksSheet));
    return getProperty(book(), "TextRC", {Variant(row), Variant(column)}).toString();
  }
  sheet::SheetView& view() { return *window->findChild<sheet::SheetView*>(); }
  // The curves the viewer's chart, drawn at its size on the screen, shows in other colours than
  // its spectrum's: those of fitted peaks, envelopes and backgrounds.
  std::size_t fitCurvesShown() {
    chart::ChartWidget* shown = nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>())
      if (auto* chartWidget = dynamic_cast<chart::ChartWidget*>(widget); chartWidget && chartWidget->isVisible())
        shown = chartWidget;
    if (!shown) {
      ADD_FAILURE() << "no chart";
      return 0;
    }
    chart::testing::RecordingCanvas canvas;
    shown->chart().draw(canvas, {0, 0, double(shown->width()), double(shown->height())});
    const auto curves = canvas.ofKind("polyline");
    if (curves.empty()) return 0;
    return std::count_if(curves.begin(), curves.end(),
                         [&](const auto& curve) { return curve.pen.colour != curves.front().pen.colour; });
  }
  // The data rows the Peaks sheet shows.
  long peakRows() {
    long rows = 0;
    while (!cell(rows + 2, 1).empty()) ++rows;
    return rows;
  }
  void clickTool(const char* band, const char* tool) {
    const Variant bar = getProperty(window->ViewCtl1(), "MDocBar");
    const Variant found = getProperty(bar.pdispVal, "Bands", {Variant(band)});
    callMethod(window->ViewCtl1(), "ActiveBar1_Click", {getProperty(found.pdispVal, "Tools", {Variant(tool)})});
    QApplication::processEvents();
  }
  // Where the window shows the hosted control, on the screen.
  QRect shownAt(IDispatch* control) {
    for (auto* widget : window->findChildren<QWidget*>())
      if (auto* host = dynamic_cast<ui::ControlHost*>(widget); host && host->control() == control)
        return {host->mapToGlobal(QPoint(0, 0)), host->size()};
    ADD_FAILURE() << "no host";
    return {};
  }

  std::string demo;
};

TEST_F(DemoAnalysisTest, TheSeededFitShowsItsIdentifiedPeaksAndTheirChemicalShifts) {
  loaded();
  for (long row : {2L, 3L}) {
    EXPECT_EQ(cell(row, 2), "Y") << row;
    EXPECT_EQ(cell(row, 3), "C 1s") << row;
    const std::string shift = cell(row, 6);
    ASSERT_TRUE(vb::IsNumeric(shift)) << row << " '" << shift << "'";
    EXPECT_NEAR(vb::Val(cell(row, 7)) - vb::Val(shift), 284.6, 0.5) << "the C 1s line's energy";
  }
  putProperty(book(), "Sheet", Variant(3L));
  EXPECT_FALSE(getProperty(book(), "TextRC", {Variant(2L), Variant(3L)}).toString().empty())
      << "the composition lists the included peaks";
}

TEST_F(DemoAnalysisTest, TypingIntoASelectedInclCellReplacesItsText) {
  loaded();
  // In the peak mode a row's peak becomes the element list's, whose window comes up.
  const Variant bar = getProperty(window->ViewCtl1(), "MDocBar");
  const Variant band = getProperty(bar.pdispVal, "Bands", {Variant("mnuGBand")});
  callMethod(window->ViewCtl1(), "ActiveBar1_Click", {getProperty(band.pdispVal, "Tools", {Variant("mnuPeak")})});
  QApplication::processEvents();
  putProperty(window->Comptbl1(), "pagenum", Variant(SHORT{2}));
  QApplication::processEvents();
  QWidget* cells = view().cellArea();
  QWidget* surface = qobject_cast<QAbstractScrollArea*>(cells)->viewport();
  const QRect b2 = view().rangeRect({2, 2, 2, 2});
  QTest::mouseClick(surface, Qt::LeftButton, {}, b2.center());
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(cell(2, 2), "N");
  QTest::mouseClick(surface, Qt::LeftButton, {}, view().rangeRect({2, 2, 2, 2}).center());
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(cell(2, 2), "Y");
  EXPECT_EQ(dialogs.pending(), 0u);
}

// The viewer's tool windows open over the document control: beside the chart with its tool bands,
// the project browser and the window's toolbar, and on the screen.
TEST_F(DemoAnalysisTest, TheToolWindowsOpenOverTheDocumentControlBesideWhatTheyServe) {
  loadedOnTheScreen();
  ASSERT_TRUE(started);
  const QRect document = shownAt(window->DocCtl1());
  const std::vector<ui::testing::ShownPlace> served = {
      {"viewer", shownAt(window->ViewCtl1())},
      {"project browser", shownAt(window->Gproject1())},
      {"toolbar", {window->ActiveBar1->mapToGlobal(QPoint(0, 0)), window->ActiveBar1->size()}}};
  clickTool("mnuGBand", "mnuPeak");
  EXPECT_EQ(ui::testing::misplaced("frmElementList", document, served), "");
  clickTool("mnuGBand", "mnuZoom");
  clickTool("mnuTools", "mnuShoSetUp");
  clickTool("mnuTools", "mnuSmooth");
  EXPECT_EQ(ui::testing::misplaced("frmToolParameters", document, served), "");
  // A splitter moved: the windows open where the document control is now.
  auto* below = qobject_cast<QSplitter*>(window->centralWidget());
  ASSERT_TRUE(below);
  below->setSizes({250, 750});
  QApplication::processEvents();
  clickTool("mnuGBand", "mnuZoom");
  clickTool("mnuGBand", "mnuPeak");
  EXPECT_EQ(ui::forms().find("frmElementList")->frameGeometry().topLeft(), shownAt(window->DocCtl1()).topLeft());
}

// The preferences, which have no place of their own, open beside the viewer they change.
TEST_F(DemoAnalysisTest, ThePreferencesOpenBesideTheViewerOnTheScreen) {
  loadedOnTheScreen();
  ASSERT_TRUE(started);
  clickTool("mnuGBand", "mnuPref");
  ui::Form* preferences = ui::forms().find("frmPref");
  ASSERT_TRUE(preferences && preferences->isVisible());
  EXPECT_EQ(ui::testing::offScreen(*preferences), "");
  EXPECT_FALSE(preferences->frameGeometry().intersects(shownAt(window->ViewCtl1())));
}

// Undo in the element list takes the fit off the chart and its rows off the Peaks sheet at once;
// the row clicked again selects nothing.
TEST_F(DemoAnalysisTest, AfterUndoTheSheetAndTheChartAgreeAndTheRowOfTheUndoneFitSelectsNothing) {
  loaded();
  clickTool("mnuGBand", "mnuPeak");
  putProperty(window->Comptbl1(), "pagenum", Variant(SHORT{2}));
  QApplication::processEvents();
  ASSERT_GT(peakRows(), 0) << "the seeded fit";
  EXPECT_GT(fitCurvesShown(), static_cast<std::size_t>(peakRows())) << "its peaks, envelope and background";
  QWidget* surface = qobject_cast<QAbstractScrollArea*>(view().cellArea())->viewport();
  const auto clickRow = [&] {
    QTest::mouseClick(surface, Qt::LeftButton, {}, view().rangeRect({2, 4, 2, 4}).center());
    QApplication::processEvents();
  };
  clickRow();
  ui::Form* list = ui::forms().find("frmElementList");
  ASSERT_TRUE(list && list->isVisible());
  auto* undo = list->findChild<QPushButton*>("UndoBtn");
  ASSERT_TRUE(undo && undo->isVisible());
  ASSERT_TRUE(undo->isEnabled()) << "the row's peak is held";
  QTest::mouseClick(undo, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(peakRows(), 0) << "the sheet lists no peak of the undone fit";
  EXPECT_EQ(fitCurvesShown(), 0u) << "nor does the chart show one";

  clickRow();
  EXPECT_FALSE(undo->isEnabled()) << "no peak is held";
  EXPECT_EQ(list->windowTitle(), "Element List");
  EXPECT_EQ(peakRows(), 0);
  EXPECT_EQ(fitCurvesShown(), 0u);
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace analysis::test
