// The window with the real controls: loading through the project browser's buttons, the
// selection handlers the browser declares but never raises, and the pointer's read-out.
#include <QPushButton>
#include <fstream>
#include <algorithm>
#include <QTest>
#include <QTreeWidget>

#include "AnalysisTest.h"
#include "chart/ChartWidget.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "sheet/Book.h"
#include "sheet/BookFile.h"

namespace analysis::test {
namespace {

// Opens a project with the sample data in a visible window, as the simulated clicks need widgets
// with a place on screen. The project can be made in the initialiser list because the base
// constructor has already set up the workstation.
class ControlEventsTest : public AnalysisTest {
 protected:
  ControlEventsTest() : path(project("events.mdb", true)) {
    start(path);
    EXPECT_TRUE(started);
    window->resize(1200, 900);
    window->show();
    window->Form_Activate();
  }

  QTreeWidget& tree() { return *window->findChild<QTreeWidget*>(); }

  void click(QTreeWidgetItem* item) {
    // An item scrolled out of view has its rectangle outside the viewport, and the click would
    // miss it.
    tree().scrollToItem(item);
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(item).center());
  }

  // Finds a button by its exact text, ampersand included, and clicks the first match. No match
  // fails the test but returns to the caller, which carries on.
  void press(const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>())
      if (button->text() == text) return QTest::mouseClick(button, Qt::LeftButton);
    FAIL() << "no button " << text.toStdString();
  }

  // The first raw unit's item in the browser.
  QTreeWidgetItem* firstRawUnit() {
    // Expanded so that the item found can be scrolled to and clicked, even below the top level.
    tree().expandAll();
    auto found = tree().findItems("Raw Data", Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }

  // The first raw unit selected in the browser and loaded by "&Load Data".
  void loadFirstRawUnit() {
    // ASSERT leaves only this helper, not the test, so tests go on to check datasetsShown
    // themselves.
    auto* unit = firstRawUnit();
    ASSERT_TRUE(unit);
    click(unit);
    press("&Load Data");
  }

  com::ComPtr<IDispatch> document() { return com::ComPtr<IDispatch>(getProperty(window->ViewCtl1(), "cdoc").pdispVal); }
  long datasetsShown() {
    auto doc = document();
    // No document counts as no datasets.
    return doc ? getProperty(getProperty(doc.get(), "Datasets").pdispVal, "Count").toLong() : 0;
  }

  std::string path;
};

TEST_F(ControlEventsTest, LoadDataAndAddDataGoThroughTheDocumentControl) {
  loadFirstRawUnit();
  const long loaded = datasetsShown();
  EXPECT_GT(loaded, 0);
  EXPECT_FALSE(getProperty(window->DocCtl1(), "IsEmpty").toBool());
  press("&Add Data");
  // Adding the same unit again does not merge duplicates: 4 datasets would become 8.
  EXPECT_EQ(datasetsShown(), 2 * loaded);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(ControlEventsTest, AUnitThatCannotBeOpenedShowsItsError) {
  // Scripted before the call, because the message box is answered while the handler is still
  // running.
  dialogs.expectMsgBox("Error loading spectra: (", ui::vbOK);
  auto* unit = firstRawUnit();
  ASSERT_TRUE(unit);
  // The folder "gone" is never created, so opening the project fails; the handler is called
  // directly, with no browser item.
  window->Gproject1_LoadRequested(nullptr, (root.path() / "gone" / "events.mdb").string(), true);
  EXPECT_EQ(datasetsShown(), 0);
}

// Adds two raw units, three spectra in group 3 and two in no group, then gives the viewer a
// scratch document so that the counts start at 0.
class SelectionTest : public ControlEventsTest {
 protected:
  SelectionTest() {
    grouped = saveRawUnit(path, "Steel", "depth", 3, 3);
    single = saveRawUnit(path, "Steel", "survey", 2, 0);
    callMethod(window->ViewCtl1(), "NewDocObj", {Variant(path), Variant("Scratch"), Variant("one"), Variant("")});
  }
  IDispatch* datasets() { return getProperty(document().get(), "Datasets").pdispVal; }
  long currentId() {
    IDispatch* current = getProperty(window->ViewCtl1(), "CSpectrum").pdispVal;
    // -1 stands for no current spectrum, so a comparison with a saved ID fails instead of reading
    // through null.
    return current ? getProperty(current, "ID").toLong() : -1;
  }

  std::vector<long> grouped;
  std::vector<long> single;
};

TEST_F(SelectionTest, ASpectrumOfAGroupBringsTheGroupHiddenAndTemporary) {
  // Only the middle spectrum is named, yet all three of its group arrive.
  window->Gproject1_SpectrumSelected("True", path, "Steel", "depth", grouped[1]);
  ASSERT_EQ(datasetsShown(), 3);
  // Item counts from 1.
  for (long i = 1; i <= 3; ++i) {
    IDispatch* each = getProperty(datasets(), "Item", {Variant(i)}).pdispVal;
    EXPECT_EQ(getProperty(each, "GroupID").toLong(), 3);
    EXPECT_TRUE(getProperty(each, "IsTemp").toBool());
    // The handler's first argument comes back as the text of the "Persist" property.
    EXPECT_EQ(callMethod(getProperty(each, "Properties").pdispVal, "Item", {Variant("Persist")}).toString(), "True");
  }
  // The document control, following the list, makes the group's row current.
  EXPECT_NE(std::find(grouped.begin(), grouped.end(), currentId()), grouped.end()) << currentId();
  EXPECT_EQ(window->SStatxt(0).text().toStdString(), "Operator:Ann");
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(SelectionTest, ASpectrumOutsideAGroupComesAlone) {
  window->Gproject1_SpectrumSelected("False", path, "Steel", "survey", single[0]);
  EXPECT_EQ(datasetsShown(), 1);
  EXPECT_EQ(currentId(), single[0]);
}

TEST_F(SelectionTest, UnselectingRemovesOneThenTheTemporaryOnes) {
  // One selection brings three spectra; unselecting one by its ID leaves two, although they share
  // a group, and the last call clears the rest.
  window->Gproject1_SpectrumSelected("t", path, "Steel", "depth", grouped[0]);
  ASSERT_EQ(datasetsShown(), 3);
  window->Gproject1_SpectrumUnSelected("Steel", "depth", grouped[2]);
  EXPECT_EQ(datasetsShown(), 2);
  window->Gproject1_UnSelectTempSpec();
  EXPECT_EQ(datasetsShown(), 0);
}

TEST_F(SelectionTest, AnIdNotInTheUnitChangesNothing) {
  // The ID exists, but in "depth" and not in "survey": nothing is loaded and no message appears.
  window->Gproject1_SpectrumSelected("True", path, "Steel", "survey", grouped[0]);
  EXPECT_EQ(datasetsShown(), 0);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(SelectionTest, AUnitAPeerDeletedShowsItsErrorAndThePreviousSelectionStays) {
  window->Gproject1_SpectrumSelected("True", path, "Steel", "survey", single[1]);
  ASSERT_EQ(currentId(), single[1]);
  {
    // The block ends this second connection before the window reads the project again.
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(path);
    // The data sets go first, because the subquery finds them through the document rows that the
    // next statement deletes.
    db->Execute("DELETE FROM RawDataSets WHERE docId IN (SELECT DocID FROM RawtblDoc WHERE Experiment = 'depth')");
    db->Execute("DELETE FROM RawtblDoc WHERE Experiment = 'depth'");
  }
  dialogs.expectMsgBox("Error: Could not find document.", ui::vbOK);
  window->Gproject1_SpectrumSelected("True", path, "Steel", "depth", grouped[0]);
  // The failed selection neither removes the earlier spectrum nor takes its place as the current
  // one.
  EXPECT_EQ(datasetsShown(), 1);
  EXPECT_EQ(currentId(), single[1]);
}

TEST_F(ControlEventsTest, ASpectrumOfTheImportedSampleShows) {
  std::string project, experiment;
  long id = 0;
  {
    // The names and ID come from the first stored row, so the test does not depend on what the
    // sample is called.
    auto rows = dao::DBEngine::instance().OpenDatabase(path)->OpenRecordset("RawDataSets", dao::dbOpenSnapshot);
    ASSERT_FALSE(rows->Eof());
    project = rows->Fields("project name")->Value().toString();
    experiment = rows->Fields("experiment name")->Value().toString();
    id = rows->Fields("id")->Value().toLong();
  }
  window->Gproject1_SpectrumSelected("False", path, project, experiment, id);
  // Each message becomes a failure of its own, so the report shows its text.
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(datasetsShown(), 1);
}

TEST_F(ControlEventsTest, ThePointerOverTheChartFillsTheReadOut) {
  loadFirstRawUnit();
  ASSERT_GT(datasetsShown(), 0);
  chart::ChartWidget* chart = nullptr;
  // Hidden charts are passed over; if several are visible, the last one found is used.
  for (auto* each : window->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<chart::ChartWidget*>(each); found && found->isVisible()) chart = found;
  ASSERT_TRUE(chart);
  QTest::mouseMove(chart, chart->rect().center());
  // Lets any queued mouse event reach the chart before the status bar is read.
  QApplication::processEvents();
  const QString readout = window->StatusBar1().panelText(2);
  EXPECT_TRUE(readout.startsWith("eV:") || readout.startsWith("kV:")) << readout.toStdString();
  EXPECT_TRUE(readout.contains(" , Counts: ")) << readout.toStdString();
}

// The print layout designer run by the print tool on the window's viewer and composition table.
class PrintHookTest : public ControlEventsTest {
 protected:
  // Adds the real designer to the libraries setUpWorkstation registered; this must happen before
  // the print tool is triggered.
  PrintHookTest() { COM_CHECK(com::registerServerLibrary(LAYOUTOR_LIBRARY)); }

  QImage chartPicture() {
    for (auto* each : window->findChildren<QWidget*>())
      if (auto* found = dynamic_cast<chart::ChartWidget*>(each); found && found->isVisible())
        return found->grab().toImage();
    return {};
  }
  // The form is scripted first, since the trigger returns only after the designer has closed.
  // `whileShown` runs with the designer still open, and hiding the form then ends it.
  void runHook(std::function<void()> whileShown = {}) {
    dialogs.expectForm("Form1", [whileShown](ui::ModalDialog& form) {
      if (whileShown) whileShown();
      form.hide();
    });
    // Through the print tool, which passes both controls by reference.
    window->ActiveBar1->band("mnuPlotwiseBand")->tool("print")->trigger();
    // Nothing pending means the designer really opened; otherwise a tool that did nothing would
    // pass.
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  // The page the designer saved on its close.
  std::filesystem::path savedPage() {
    // Searched by name through the whole temporary root; an empty path means that no page was
    // saved.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
      if (entry.path().filename() == "_pd.vts") return entry.path();
    return {};
  }
};

TEST_F(PrintHookTest, RunOnTheWindowsControlsSavesThePageAndLeavesTheChartAsItWas) {
  loadFirstRawUnit();
  ASSERT_GT(datasetsShown(), 0);
  IDispatch* viewer = window->ViewCtl1();
  putProperty(viewer, "DefaultsSet", Variant(true));
  // A date is a day number with the time as its fraction, so .25 is six in the morning.
  putProperty(viewer, "EtchTime", Variant::fromDate(45000.25));
  const long scans = getProperty(getProperty(viewer, "CSpectrum").pdispVal, "NScans").toLong();
  const std::string experiment = getProperty(viewer, "ExperimentName").toString();
  const QImage before = chartPicture();
  ASSERT_FALSE(before.isNull());

  runHook();
  EXPECT_EQ(chartPicture(), before);
  const auto file = savedPage();
  ASSERT_FALSE(file.empty());
  sheet::Book page;
  sheet::readEx(page, file.string());
  ASSERT_EQ(page.sheetName(2), "SpectrumData");
  page.setSheet(2);
  EXPECT_EQ(page.textRC(9, 3), "DocName");
  EXPECT_EQ(page.textRC(9, 4), "##Unknown##") << "the viewer has no DocName";
  EXPECT_EQ(page.textRC(14, 4), experiment);
  // Automation's true is -1, and it reaches the cell as that number.
  EXPECT_EQ(page.numberRC(5, 4), -1) << "DefaultsSet true";
  EXPECT_DOUBLE_EQ(page.numberRC(11, 4), 45000.25) << "EtchTime as its day number";
  EXPECT_EQ(page.numberRC(24, 4), scans) << "the current spectrum's NScans";

  // Edits the saved page and runs the designer again to see what it rewrites. Row 9 holds a name
  // the viewer lacks, so its column A stays; row 14 holds a known one, so its column A becomes the
  // type "String".
  page.setTextRC(9, 1, "kept");
  page.setTextRC(14, 1, "overwritten");
  // The new name contains a blank, which is why the defined names checked below quote it. Their
  // $D$14 is row 14, column 4, the cell read above.
  page.setSheetName(2, "Spectrum Data");
  sheet::writeEx(page, file.string(), sheet::FileType::Own);
  runHook();
  sheet::readEx(page, file.string());
  EXPECT_EQ(page.sheetName(2), "Spectrum Data");
  page.setSheet(2);
  EXPECT_EQ(page.textRC(9, 1), "kept") << "column A of an unknown name is left as it was";
  EXPECT_EQ(page.textRC(14, 1), "String");
  EXPECT_EQ(page.definedName("ExperimentName"), "'Spectrum Data'!$D$14");
  EXPECT_EQ(page.definedName("NScans"), "'Spectrum Data'!$D$24");
  EXPECT_EQ(chartPicture(), before);
}

TEST_F(PrintHookTest, ARestyledPageGivesTheViewersChartBackAsItWas) {
  loadFirstRawUnit();
  ASSERT_GT(datasetsShown(), 0);
  const auto settings = programFolder() / "Corvane" / "Plotwise";
  std::filesystem::create_directories(settings);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the designer runs. Each value is paired with a _doModify entry set to 1.
  std::ofstream(settings / "PlotwisePrintHook.ini")
      << "[ChartPanel]\nColor=65280\nColor_doModify=1\n"
         "[ChartHeader]\nCaption=Restyled\\r\\n\nCaption_doModify=1\nVisible=1\nVisible_doModify=1\n"
         "[ChartAxisLeftGridPen]\nVisible=0\nVisible_doModify=1\n";
  Variant chart = getProperty(window->ViewCtl1(), "ActiveChart");
  // Both lambdas ask the chart afresh at each call, so the same question serves before, during and
  // after the run.
  auto panelColour = [&] { return getProperty(getProperty(chart.pdispVal, "Panel").pdispVal, "Color").toDouble(); };
  auto headerShown = [&] { return getProperty(getProperty(chart.pdispVal, "Header").pdispVal, "Visible").toBool(); };
  const double colour = panelColour();
  const bool header = headerShown();
  const QImage before = chartPicture();
  double restyledColour = 0;
  bool restyledHeader = false;
  // Read while the designer is open: without this, a designer that never restyled the chart would
  // pass the comparisons after it.
  runHook([&] {
    restyledColour = panelColour();
    restyledHeader = headerShown();
  });
  EXPECT_EQ(restyledColour, 65280) << "restyled while the designer is open";
  EXPECT_TRUE(restyledHeader);
  EXPECT_EQ(panelColour(), colour);
  EXPECT_EQ(headerShown(), header);
  // Comparing the pictures also covers the caption and the grid, which are not read back one by
  // one.
  EXPECT_EQ(chartPicture(), before);
}

}  // namespace
}  // namespace analysis::test
