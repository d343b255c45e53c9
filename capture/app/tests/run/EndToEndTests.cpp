// A script run from the program's window on the simulated instrument, on a virtual clock: the
// recipe "E2E"/"CO" acquires a survey, two C 1s regions, an O 1s region and an unscanned Cu 2p
// region into the project database; and an operator's session from the menus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "MachineRoot.h"
#include "MoldedMain.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "SaveFileRecovery.h"
#include "SpawnSelf.h"
#include "testing/PeerProcess.h"
#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "com/Module.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/EngineFixture.h"
#include "enginetesting/SimulatedDriver.h"
#include "fs/MachineRoot.h"
#include "dao/Automation.h"
#include "interfaces/Serdalon.h"
#include "interfaces/Spectrel.h"
#include "kernel/PortIo.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "motorlink/CompumotorUtil.h"
#include "chart/Chart.h"
#include "chart/ChartWidget.h"
#include "chart/QtCanvas.h"
#include "vornexporttesting/VamasReadBack.h"
#include "sheettesting/OpenpyxlListing.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "viewer/RecoveryFile.h"
#include "vorncore/SharedModules.h"
#include "vorndialogs/ImportDlg.h"
#include "vornexport/frmInstrumentInfo.h"
#include "vornexport/frmSourceInfo.h"
#include "vornrun/RunEngineHost.h"
#include "vornruntesting/SessionSetUp.h"

namespace vorncap::test {
namespace {

using Options = std::vector<std::pair<const char*, const char*>>;

// The clock is made before the simulated driver that waits on it.
struct VirtualTime {
  kernel::VirtualClock clock{1000};
};

struct Row {
  const char* funcType;
  Options options;
};

// One spectrum as the project database holds it.
struct Stored {
  long npts, res, line;
  double lbe, dbe;
  std::string method, templateName;
  std::vector<LONG> counts;
  long numScans = 0;
  std::string comment;

  // The binding energy of the largest count; index 0 is the highest energy.
  double peak() const {
    const auto top = std::max_element(counts.begin(), counts.end()) - counts.begin();
    return lbe + (npts - 1 - top) * dbe;
  }
};

// What the live chart draws below its frame, measured in the machine's fonts.
class LabelCanvas final : public chart::Canvas {
 public:
  explicit LabelCanvas(QSize size) : image_(size, QImage::Format_ARGB32), painter_(&image_), inner_(painter_) {}

  struct Label {
    std::string text;
    QRectF box;
  };
  std::vector<Label> labels;

  void setPen(const chart::Pen& pen) override { inner_.setPen(pen); }
  void setBrush(const chart::Brush& brush) override { inner_.setBrush(brush); }
  void setFont(const chart::ChartFont& font) override { inner_.setFont(font); }
  void clip(const chart::RectF& rect) override { inner_.clip(rect); }
  void unclip() override { inner_.unclip(); }
  void line(chart::PointF from, chart::PointF to) override { inner_.line(from, to); }
  void polyline(const std::vector<chart::PointF>& points) override { inner_.polyline(points); }
  void rectangle(const chart::RectF& rect) override { inner_.rectangle(rect); }
  void polygon(const std::vector<chart::PointF>& points) override { inner_.polygon(points); }
  void ellipse(const chart::RectF& rect) override { inner_.ellipse(rect); }
  void text(chart::PointF at, const std::string& text, double angle) override {
    const chart::SizeF extent = inner_.textExtent(text);
    if (angle == 0) labels.push_back({text, QRectF(at.x, at.y, extent.width, extent.height)});
    inner_.text(at, text, angle);
  }
  void image(const std::string& path, const chart::RectF& rect) override { inner_.image(path, rect); }
  chart::SizeF textExtent(const std::string& text) override { return inner_.textExtent(text); }
  double pixelsPerInch() const override { return inner_.pixelsPerInch(); }

 private:
  QImage image_;
  QPainter painter_;
  chart::QtCanvas inner_;
};

// The energy axis of the chart as drawn at its size: the span it shows and what is wrong with its
// tick labels (fewer than three, one outside the chart, two that touch, or not in order).
struct EnergyAxis {
  double span = 0;
  std::vector<std::string> faults;
};

EnergyAxis energyAxis(chart::ChartWidget& widget) {
  chart::Chart& chart = widget.chart();
  LabelCanvas canvas(widget.size());
  chart.draw(canvas, {0, 0, static_cast<double>(widget.width()), static_cast<double>(widget.height())});
  const chart::Axis& axis = chart.bottomAxis();
  EnergyAxis shown{std::abs(axis.calcPosPoint(axis.iEndPos()) - axis.calcPosPoint(axis.iStartPos())), {}};
  std::vector<LabelCanvas::Label> ticks;
  const double bottom = chart.chartRect().bottom;
  for (const auto& label : canvas.labels) {
    char* end = nullptr;
    std::strtod(label.text.c_str(), &end);
    if (label.box.top() >= bottom && !label.text.empty() && *end == 0) ticks.push_back(label);
  }
  std::sort(ticks.begin(), ticks.end(), [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
  if (ticks.size() < 3) shown.faults.push_back(std::to_string(ticks.size()) + " labels");
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (!QRectF(widget.rect()).contains(ticks[i].box)) shown.faults.push_back("\"" + ticks[i].text + "\" is cut");
    if (i == 0) continue;
    if (ticks[i].box.left() <= ticks[i - 1].box.right())
      shown.faults.push_back("\"" + ticks[i - 1].text + "\" touches \"" + ticks[i].text + "\"");
    if (std::stod(ticks[i].text) >= std::stod(ticks[i - 1].text))
      shown.faults.push_back("\"" + ticks[i].text + "\" after \"" + ticks[i - 1].text + "\"");
  }
  return shown;
}

class EndToEndTest : public VirtualTime, public InstalledRootTest {
 protected:
  EndToEndTest() : project(newProject("e2e.mdb")) {}

  void addCoRecipe() {
    addRecipeRows(
        "CO",
        {{"iosystem", {{"Aperture", "Both"}, {"XRay", "Operate"}, {"Interlock", "On"}}},
         {"Neutralizer", {{"Gun", "ON"}}},
         {"Survey", {{"Scans/time", "1"}, {"LBE", "0"}, {"Window Width", "1100"}, {"Ev/Step", "1"}, {"Res#", "1"}}},
         {"Label", {{"Label", "C1s"}}},
         {"Scanned", {{"Scans/time", "1"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
         {"BLoop", {{"Label", "C1s"}, {"Loop", "Count(2)"}}},
         {"ResHi", {{"Scans/time", "1"}, {"CBE", "531"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
         {"Unscanned", {{"Scans/time", "00:00:05"}, {"CBE", "932.6"}, {"Res#", "2"}}}});
  }

  // The program's window as it starts, the recipe loaded and the experiment named.
  void startWindow(const char* recipe) {
    window = LoadMainWindow(host);
    ASSERT_TRUE(window);
    window->attachRunEngine(host);
    window->show();
    window->LoadProject(project);
    window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("E2E"), com::Variant(recipe)});
    com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Surface"));
    com::putProperty(window->DocCtl1->control(), "Expname", com::Variant("Oxide"));
  }

  ~EndToEndTest() override {
    for (const char* name : {"MoldedMain", "BigDisplay", "frmWaitRes"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void addRecipeRows(const char* recipe, const std::vector<Row>& rows) {
    const long id = addRecipe(project, "E2E", recipe);
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto list = db->OpenRecordset("tblExpList", dao::dbOpenDynaset);
    short sort = 0;
    for (const auto& row : rows) {
      list->AddNew();
      (*list)["ExperimentLink"] = com::Variant(static_cast<LONG>(id));
      (*list)["funcType"] = com::Variant(row.funcType);
      (*list)["funcName"] = com::Variant(std::string(row.funcType) + " region");
      (*list)["Sort"] = com::Variant(++sort);
      int i = 0;
      for (const auto& [caption, value] : row.options) {
        ++i;
        (*list)["o" + std::to_string(i)] = com::Variant(caption);
        (*list)["ov" + std::to_string(i)] = com::Variant(value);
      }
      list->Update();
    }
    db->Close();
  }

  // Presses Run with "Over Write" (1) or "Append" (0) while the clock moves, until the run ends.
  void run(short appendchk) {
    window->Appendchk_.setValue(appendchk);
    window->RunBtn->setVisible(true);
    controller::runWithClockMoving(
        clock, [&] { QTest::mouseClick(window->RunBtn, Qt::LeftButton); }, 20);
  }

  // The spectra of the run's raw units, as a fresh process reads them through the serializer.
  struct Units {
    std::vector<long> sizes;
    std::vector<Stored> spectra;
  };
  Units stored() const {
    const pid_t reader = spawnSelf("EndToEndChild.ReadsTheRawUnits", "TARNEX_E2E_READ", project);
    int status = -1;
    if (reader > 0) waitpid(reader, &status, 0);
    EXPECT_EQ(status, 0) << "the reading program";
    std::ifstream report(project + ".report");
    Units units;
    std::string word;
    while (report >> word) {
      if (word == "unit") {
        units.sizes.emplace_back();
        report >> units.sizes.back();
        continue;
      }
      Stored s;
      s.method = word;
      double peak = 0;
      report >> s.npts >> s.res >> s.line >> s.lbe >> s.dbe >> peak >> s.numScans;
      s.counts.resize(static_cast<std::size_t>(s.npts));
      for (auto& count : s.counts) report >> count;
      std::getline(report >> std::ws, s.templateName);
      std::getline(report, s.comment);
      units.spectra.push_back(std::move(s));
    }
    return units;
  }

  // The function types of a script's rows in order.
  static std::vector<std::string> rowsOf(dao::Database& db, const std::string& table, long head) {
    auto query =
        db.CreateQueryDef("", "SELECT funcType FROM " + table + " WHERE experimentlink = [head] ORDER BY Sort");
    query->Parameters("head")->Value(com::Variant(head));
    auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
    std::vector<std::string> types;
    for (; !rows->Eof(); rows->MoveNext()) types.push_back((*rows)["funcType"].Value().toString());
    return types;
  }
  std::vector<std::string> savedRows(long id) const {
    return rowsOf(*dao::DBEngine::instance().OpenDatabase(project), "tblSavedExpList", id);
  }
  std::vector<std::string> lastRunRows() const {
    auto& programDb = *databases.ProgramDb;
    auto last = programDb.OpenRecordset("qrygetlastrun", dao::dbOpenSnapshot);
    return rowsOf(programDb, "tblExpList", (*last)["ID"].Value().toLong());
  }

  vornrun::RunEngineHost host;
  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(EndToEndTest, ARecipeAcquiresItsRegionsIntoTheProject) {
  addCoRecipe();
  startWindow("CO");
  ui::ScriptedDialogs dialogs;
  run(1);
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), "Idle");
  EXPECT_EQ(window->Appendchk(), 1) << "Over Write selected again";
  EXPECT_FALSE(host.session()->state().AcquisitionActive);
  EXPECT_FALSE(std::filesystem::exists(fs::programFolder() / "vorn.save")) << "the recovery file is gone";

  const auto units = stored();
  EXPECT_EQ(units.sizes, std::vector<long>{5}) << "one raw unit with five spectra";
  const auto& spectra = units.spectra;
  ASSERT_EQ(spectra.size(), 5u);
  // The survey and the high-resolution region take the controller's point spacing, the window
  // over its points.
  struct Expected {
    const char* method;
    long res, line;
    double lbe, step, ww;
    bool controllerStep;
  };
  const Expected expected[] = {{"Survey", 1, 3, 0, 1, 1100, true},
                               {"Scanned", 2, 5, 275, 0.1, 20, false},
                               {"Scanned", 2, 5, 275, 0.1, 20, false},
                               {"HiRes", 2, 7, 521, 0.1, 20, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& s = spectra[i];
    EXPECT_EQ(s.method, expected[i].method) << i;
    EXPECT_EQ(s.res, expected[i].res) << i;
    EXPECT_EQ(s.line, expected[i].line) << i;
    EXPECT_NEAR(s.lbe, expected[i].lbe, 1e-9) << i;
    EXPECT_EQ(s.npts, std::lround(1 + expected[i].ww / expected[i].step)) << i;
    EXPECT_NEAR(s.dbe, expected[i].controllerStep ? expected[i].ww / s.npts : expected[i].step, 1e-9) << i;
    EXPECT_EQ(static_cast<long>(s.counts.size()), s.npts) << i;
    EXPECT_EQ(s.templateName,
              std::string(expected[i].method == std::string("HiRes") ? "ResHi" : expected[i].method) + " region");
  }
  EXPECT_NEAR(spectra[1].peak(), 284.8, 0.1) << "C 1s";
  EXPECT_NEAR(spectra[2].peak(), 284.8, 0.1) << "C 1s, second pass";
  EXPECT_NEAR(spectra[3].peak(), 531.0, 0.1) << "O 1s";
  const auto& cu = spectra[4];
  EXPECT_EQ(cu.method, "Unscanned");
  EXPECT_EQ(cu.line, 8);
  // The line is some ten channels wide: the counts' noise may move its top by a channel.
  EXPECT_NEAR(cu.peak(), 932.6, 2 * cu.dbe);
  // The survey's strongest peak is Cu 2p, the strongest below it O 1s.
  const auto& survey = spectra[0];
  EXPECT_NEAR(survey.peak(), 932.6, 2);
  Stored below = survey;
  below.counts.assign(survey.counts.begin() + survey.npts - 1 - 900, survey.counts.end());
  below.npts = static_cast<long>(below.counts.size());
  EXPECT_NEAR(below.peak(), 531.0, 2);

  const long copy = com::getProperty(window->DocCtl1->control(), "ScriptCopyID").toLong();
  EXPECT_NE(copy, -1);
  EXPECT_EQ(savedRows(copy).size(), 8u);
  EXPECT_EQ(savedRows(copy), lastRunRows()) << "the saved script copy holds the rows run";
}

// The boards stop answering during a row's second scan: the operator sees why, the run stops
// before the next row, and the project holds what was counted, marked incomplete.
TEST_F(EndToEndTest, ARowWhoseBoardsStopAnsweringIsStoredIncompleteAndStopsTheRun) {
  const std::string ended = "The accumulation ended early: the detector stopped answering (IOError)";
  const Options region = {
      {"Scans/time", "4"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}};
  addRecipeRows("Fail", {{"Scanned", region}, {"Scanned", region}});
  startWindow("Fail");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(ended, ui::vbOK);
  // The boards on the bus are the simulated ones the root's driver put there.
  const auto boards = std::dynamic_pointer_cast<sim::SimulatedInstrument>(kernel::installBoards(nullptr));
  ASSERT_TRUE(boards);
  kernel::installBoards(boards);
  // The run serves the window's events while it waits on the boards: the second half-scan is
  // seen there.
  auto& serving = vornrun::testing::SessionSetUp(*host.session()).serveEvents();
  const auto serveEvents = serving;
  serving = [&] {
    serveEvents();
    if (host.session()->state().HalfScansDone >= 2) boards->silenceInterrupt(true);
  };
  run(1);
  serving = serveEvents;
  boards->silenceInterrupt(false);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), ended);
  EXPECT_FALSE(host.session()->state().AcquisitionActive);

  const auto spectra = stored().spectra;
  ASSERT_EQ(spectra.size(), 1u) << "the second row never ran";
  const auto& s = spectra[0];
  EXPECT_EQ(s.comment, "Incomplete. " + ended);
  EXPECT_GE(s.numScans, 2) << "the half-scans whose counts were stored";
  EXPECT_LT(s.numScans, 8);
  EXPECT_NEAR(s.peak(), 284.8, 0.1) << "what was counted is kept";
}

TEST_F(EndToEndTest, AppendAddsTheSpectraOfASecondRun) {
  addCoRecipe();
  startWindow("CO");
  ui::ScriptedDialogs dialogs;
  run(1);
  ASSERT_EQ(stored().spectra.size(), 5u);
  run(0);
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(stored().spectra.size(), 10u) << "none lost";
}

// A "PT M" row over all of table Wafer (Sort 1, 2, 4, each with recipe "E2E:C1s") on the
// simulated stage, followed by a Scanned row of the outer recipe.
TEST_F(EndToEndTest, APositionTableRunsEachListedPositionInItsOwnDocument) {
  COM_CHECK(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY));
  motion::SimAttachment stage{kDefaultControllerAddress, std::make_shared<motion::Sim6K4>()};
  const Row c1s = {"Scanned",
                   {{"Scans/time", "1"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}};
  addRecipeRows("C1s", {c1s});
  addRecipeRows("Walk", {{"PT M", {{"Recipe", ""}, {"Positions", "all"}}}, c1s});
  {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    db->Execute("UPDATE tblExpList SET funcName = 'Wafer' WHERE funcType = 'PT M'");
    db->Execute(
        "INSERT INTO tblTemplate (TemplateType, templateName, Xms, Yms, Zms, RMS) "
        "VALUES ('PT M', 'Wafer', 'RAW', 'RAW', 'RAW', 'DEG')");
    for (const char* sort : {"1", "2", "4"})
      db->Execute(std::string("INSERT INTO tblPositionTabls (TableName, Sort, position, Recipe, x, y, Z, r) "
                              "VALUES ('Wafer', ") +
                  sort + ", 'spot', 'E2E:C1s', " + sort + "000, 0, 0, 0)");
    db->Close();
  }
  startWindow("Walk");
  window->MotionInstalled(true);
  window->AxisXInstalled(true);
  window->AxisYInstalled(true);
  window->AxisZInstalled(true);
  window->AxisRInstalled(true);
  ui::ScriptedDialogs dialogs;
  run(1);
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;

  auto db = dao::DBEngine::instance().OpenDatabase(project);
  auto rows = db->OpenRecordset(
      "SELECT [experiment name] AS name, Count(*) AS spectra FROM RawDataSets WHERE [Project Name] = 'Surface' "
      "GROUP BY [experiment name] ORDER BY [experiment name]",
      dao::dbOpenSnapshot);
  std::vector<std::string> documents;
  for (; !rows->Eof(); rows->MoveNext())
    documents.push_back((*rows)["name"].Value().toString() + " " + (*rows)["spectra"].Value().toString());
  EXPECT_EQ(documents, (std::vector<std::string>{"Oxide:POS1 1", "Oxide:POS2 1", "Oxide:POS4 2"}))
      << "the Scanned row after the PT M row runs into the last position's document";
  auto motors = vorncore::GetMotorControl();
  double x = 0;
  COM_CHECK(motors->get_X(&x));
  EXPECT_EQ(x, 4000);
  EXPECT_EQ(lastRunRows(), (std::vector<std::string>{"PT M", "Scanned"})) << "the outer Last Run copy is back";
}

// The regions whose row mark the script grid shows yellow, read from the grid as drawn.
std::vector<long> yellowRegions(ui::grid::SheetView& grid) {
  QApplication::processEvents();
  const QImage image = grid.grab().toImage();
  std::vector<long> regions;
  for (long row = 2; row <= grid.sheet().MaxRows(); row += 3) {
    if (!grid.cellShown(0, row)) continue;
    const QPoint inside = grid.cellRect(0, row).bottomRight() - QPoint(3, 3);
    if (image.pixelColor(inside) == QColor(255, 255, 0)) regions.push_back((row + 1) / 3);
  }
  return regions;
}

// Stop pressed during the first of three regions: the run ends after it, and the row mark stays
// on the region that ran rather than moving to one that never starts.
TEST_F(EndToEndTest, AStoppedRunLeavesTheRowMarkOnTheRegionThatRan) {
  const Row region = {"Unscanned", {{"Scans/time", "00:00:02"}, {"CBE", "932.6"}, {"Res#", "2"}}};
  addRecipeRows("Three", {region, region, region});
  startWindow("Three");
  ui::ScriptedDialogs dialogs;
  ASSERT_EQ(yellowRegions(*window->Xscript), std::vector<long>{1});
  QTimer stopper;
  stopper.setInterval(0);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (!host.session()->state().AcquisitionActive) return;
    stopper.stop();
    QTest::mouseClick(window->Rewind, Qt::LeftButton);
  });
  stopper.start();
  run(1);
  EXPECT_FALSE(stopper.isActive()) << "Stop was pressed during the run";
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(stored().spectra.size(), 1u) << "the run ended after its first region";
  EXPECT_EQ(yellowRegions(*window->Xscript), std::vector<long>{1});
}

// A "Depth Profile" row over the regions C 1s and O 1s of template "Layers profile", two cycles
// with an etch of 5 s between them.
TEST_F(EndToEndTest, ADepthProfileAcquiresItsRegionsEveryCycle) {
  addRecipeRows("Depth", {{"Depth Profile", {{"Cycles", "2"}, {"Etch", "5"}, {"Rotate", "off"}}}});
  {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    db->Execute("UPDATE tblExpList SET funcName = 'Layers profile' WHERE funcType = 'Depth Profile'");
    for (const char* region : {"'C 1s', 284.8", "'O 1s', 531"})
      db->Execute(std::string("INSERT INTO tblDepthProfile (TableName, RegionName, CBE, ScanType, WW, [Scans/Time], "
                              "[Res#], [EV/Step]) VALUES ('Layers profile', ") +
                  region + ", True, 20, '1', 2, 0.1)");
    db->Close();
  }
  startWindow("Depth");
  ui::ScriptedDialogs dialogs;
  run(1);
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), "Idle");

  // The spectra as the project database holds them, in the order acquired.
  auto db = dao::DBEngine::instance().OpenDatabase(project);
  auto stored = db->OpenRecordset("SELECT * FROM RawDataSets ORDER BY ID", dao::dbOpenSnapshot);
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  struct Expected {
    double lbe, peak;
    long cycle;
    double etchSeconds;
  };
  const Expected expected[] = {{274.8, 284.8, 1, 0}, {521, 531, 1, 0}, {274.8, 284.8, 2, 5}, {521, 531, 2, 5}};
  std::size_t n = 0;
  for (; !stored->Eof(); stored->MoveNext(), ++n) {
    ASSERT_LT(n, 4u);
    const auto& e = expected[n];
    EXPECT_EQ((*stored)["Method"].Value().toString(), "Depth Profile") << n;
    EXPECT_EQ((*stored)["Cycle"].Value().toLong(), e.cycle) << n;
    EXPECT_NEAR((*stored)["EtchTime"].Value().toDate() * 86400, e.etchSeconds, 1e-6) << n;
    EXPECT_NEAR((*stored)["lbe"].Value().toDouble(), e.lbe, 1e-9) << n;
    SAFEARRAY* values = nullptr;
    COM_CHECK(engine->DAOToArray((*stored)["Data"].Value().bstrVal, VT_I4, &values));
    const com::SafeArray counts(values);
    Stored s{counts.count(), 2, 1, e.lbe, 0.1, "", "", {}, 0, ""};
    for (LONG i = counts.lbound(); i <= counts.ubound(); ++i) s.counts.push_back(counts.at<LONG>(i));
    EXPECT_NEAR(s.peak(), e.peak, 0.1 + 1e-9) << n;
  }
  EXPECT_EQ(n, 4u);
  auto regions = db->OpenRecordset("SELECT * FROM tblDepthProfile ORDER BY ID", dao::dbOpenSnapshot);
  for (; !regions->Eof(); regions->MoveNext()) {
    EXPECT_EQ((*regions)["Cycle"].Value().toLong(), 2);
    EXPECT_NEAR((*regions)["etchtime"].Value().toDouble() * 86400, 10, 1e-6);
  }
}

// A long C 1s region for a run that is killed while it acquires, and a short one before a
// long O 1s region of another size.
const Row kLongC1s = {
    "Scanned", {{"Scans/time", "500"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}};
const Row kShortC1s = {
    "Scanned", {{"Scans/time", "1"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}};
// Many scans of few points: the saves after each half-scan follow each other closely.
const Row kLongNarrowC1s = {
    "Scanned", {{"Scans/time", "500"}, {"LBE", "282"}, {"Window Width", "5"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}};
const Row kLongO1s = {
    "ResHi", {{"Scans/time", "500"}, {"CBE", "531"}, {"Window Width", "10"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}};

// The recovery file's spectrum, once it holds counts.
std::optional<viewer::Recovery> countedRecovery() {
  std::ifstream file(viewer::recoveryFilePath());
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  try {
    auto recovery = viewer::readRecovery(text.str());
    const bool counted = std::any_of(recovery.counts.begin(), recovery.counts.end(), [](auto c) { return c > 0; });
    if (counted) return recovery;
  } catch (const std::exception&) {}
  return std::nullopt;
}

// A moment of a run to kill it at: its recipe's rows, when the recovery file and the scans
// the named record holds (none when there is no such record) show that moment, and how many
// saves of the region's spectrum came before it at least (each gives the spectrum a new row).
struct KillMoment {
  const char* name;
  std::vector<Row> rows;
  std::function<bool(const viewer::Recovery&, std::optional<long> storedScans)> reached;
  long savesBefore;
};

const KillMoment kKillMoments[] = {
    {"TheFirstScanOfTheFirstRegion",
     {kLongC1s},
     [](const viewer::Recovery&, std::optional<long> scans) { return scans.value_or(0) == 0; },
     1},
    {"ALaterScan",
     {kLongC1s},
     [](const viewer::Recovery&, std::optional<long> scans) { return scans.value_or(0) >= 2; },
     2},
    {"ALaterRegion", {kShortC1s, kLongO1s}, [](const viewer::Recovery& r, auto) { return r.counts.size() == 101; }, 1},
};

// A run killed while it saves what it acquires, and the records it left.
class KillTest : public EndToEndTest {
 protected:
  // The number of scans the record the recovery file names holds.
  std::optional<long> storedScans(const viewer::Recovery& recovery) const {
    try {
      auto db = dao::DBEngine::instance().OpenDatabase(project, false, true);
      auto query = db->CreateQueryDef("", "SELECT NumScans FROM RawDataSets WHERE ID = [wanted]");
      query->Parameters("wanted")->Value(com::Variant(static_cast<LONG>(recovery.id)));
      auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
      if (rows->Eof()) return std::nullopt;
      return rows->Fields("NumScans")->Value().toLong();
    } catch (const std::exception&) { return std::nullopt; }
  }
  // The number a statement gives, 0 for Null.
  long count(const std::string& sql) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project, false, true);
    const com::Variant value = db->OpenRecordset(sql, dao::dbOpenSnapshot)->Fields(0L)->Value();
    return value.isNull() ? 0 : value.toLong();
  }
  com::Variant record(long id, const char* field) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto query = db->CreateQueryDef("", "SELECT * FROM RawDataSets WHERE ID = [wanted]");
    query->Parameters("wanted")->Value(com::Variant(static_cast<LONG>(id)));
    auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
    return rows->Eof() ? com::Variant::null() : (*rows)[field].Value();
  }
};

class KilledRunTest : public KillTest, public ::testing::WithParamInterface<KillMoment> {};

// The program killed while it acquires: its next start puts the counts of the recovery file
// into the spectrum's record and changes nothing else of it.
TEST_P(KilledRunTest, IsRecoveredAtTheNextStart) {
  const KillMoment& moment = GetParam();
  addRecipeRows("Killed", moment.rows);
  // IDs are never given twice: every save of the spectrum's row gives one above this.
  const long highestBefore = count("SELECT Max(ID) FROM RawDataSets");
  const pid_t child = spawnSelf("EndToEndChild.RunsUntilKilled", "TARNEX_E2E_PROJECT", project);
  ASSERT_GT(child, 0);
  std::optional<viewer::Recovery> seen;
  // At the moment the run is stopped and looked at again: a save between the look and the stop
  // may have removed the file, and then the run goes on to the next such moment. A run that ends
  // first never reached it.
  auto atMoment = [&] {
    auto recovery = countedRecovery();
    return recovery && moment.reached(*recovery, storedScans(*recovery)) ? recovery : std::nullopt;
  };
  int status = 0;
  bool ended = false;
  for (; !(ended = waitpid(child, &status, WNOHANG) == child);
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    if (!atMoment()) continue;
    kill(child, SIGSTOP);
    if ((seen = atMoment())) break;
    kill(child, SIGCONT);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(seen) << "the run ended before the moment";
  const auto recovery = countedRecovery();
  ASSERT_TRUE(recovery) << "the recovery file is gone";
  ASSERT_GT(recovery->id, 0) << "the recovery file names a record";
  EXPECT_GE(recovery->id, highestBefore + moment.savesBefore) << "the ID the region's last save gave";
  EXPECT_EQ(count("SELECT Count(*) FROM RawDataSets WHERE ID > " + std::to_string(highestBefore) +
                  " AND npts = " + std::to_string(recovery->counts.size())),
            1)
      << "the region's spectrum has the one row the file names";
  const char* kept[] = {"npts", "lbe", "Method", "Template", "scriptlinenum", "res", "experiment name"};
  std::vector<std::string> before;
  for (const char* field : kept) before.push_back(record(recovery->id, field).toString());
  EXPECT_EQ(before[0], std::to_string(recovery->counts.size())) << "the record holds the region's point count";

  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Would you like to attempt a recovery of this data to its intended project?", ui::vbYes)
      .expectMsgBox("The save file was restored successfully!", ui::vbOK);
  window = LoadMainWindow(host);
  EXPECT_TRUE(window);
  EXPECT_EQ(dialogs.pending(), 0u) << dialogs.transcript().back();
  EXPECT_FALSE(std::filesystem::exists(viewer::recoveryFilePath())) << "the file is gone";
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  SAFEARRAY* values = nullptr;
  const com::Variant data = record(recovery->id, "Data");
  ASSERT_FALSE(data.isNull());
  COM_CHECK(engine->DAOToArray(data.bstrVal, VT_I4, &values));
  const com::SafeArray restored(values);
  std::vector<std::int32_t> counts;
  for (LONG i = restored.lbound(); i <= restored.ubound(); ++i) counts.push_back(restored.at<LONG>(i));
  EXPECT_EQ(counts, recovery->counts) << "the counts acquired until the kill";
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(record(recovery->id, kept[i]).toString(), before[i]) << kept[i];
  // The recovery writes the counts alone: the record keeps the scans of its last save, and the
  // name its first save gave it.
  EXPECT_TRUE(moment.reached(*recovery, record(recovery->id, "NumScans").toLong()));
  EXPECT_NE(record(recovery->id, "name").toString(), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRunTest, ::testing::ValuesIn(kKillMoments),
                         [](const auto& info) { return std::string(info.param.name); });

// The operator aborts a row while it acquires: the project keeps what was counted, and its
// record says how many scans that is and that the row is incomplete.
struct AbortMoment {
  const char* name;
  Row row;
  long halfScans;  // done when Abort is pressed; -1: once the recovery file holds counts
};

const AbortMoment kAbortMoments[] = {
    {"DuringTheFirstScan",
     {"Scanned", {{"Scans/time", "8"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
     -1},
    {"AfterThreeHalfScans",
     {"Scanned", {{"Scans/time", "8"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
     3},
};

class AbortedRowTest : public EndToEndTest, public ::testing::WithParamInterface<AbortMoment> {};

TEST_P(AbortedRowTest, IsStoredWithTheScansItHolds) {
  const AbortMoment& moment = GetParam();
  addRecipeRows("Aborted", {moment.row, moment.row});
  startWindow("Aborted");
  ui::ScriptedDialogs dialogs;
  auto& serving = vornrun::testing::SessionSetUp(*host.session()).serveEvents();
  const auto serveEvents = serving;
  long doneAtAbort = -2;
  serving = [&] {
    serveEvents();
    if (doneAtAbort != -2 || !host.session()->state().AcquisitionActive) return;
    const long done = host.session()->state().HalfScansDone;
    if (moment.halfScans >= 0 ? done >= moment.halfScans : done == 0 && countedRecovery().has_value()) {
      doneAtAbort = done;
      QTest::mouseClick(window->cancelbtn, Qt::LeftButton);
    }
  };
  window->cancelbtn->setVisible(true);
  run(1);
  serving = serveEvents;
  ASSERT_NE(doneAtAbort, -2) << "the moment never came";
  EXPECT_FALSE(host.session()->state().AcquisitionActive);

  const auto spectra = stored().spectra;
  ASSERT_EQ(spectra.size(), 1u) << "the second row never ran";
  const auto& s = spectra[0];
  // The scans whose counts the last poll delivered, a first one begun among them; the poll may
  // not yet have seen the end of the scan the abort came after.
  EXPECT_LE(s.numScans, std::max(doneAtAbort, 1L));
  EXPECT_GE(s.numScans, std::max(doneAtAbort - 1, 1L));
  EXPECT_EQ(s.comment.rfind("Incomplete. ", 0), 0u) << s.comment;
  EXPECT_GT(*std::max_element(s.counts.begin(), s.counts.end()), 0) << "what was counted is kept";
}

INSTANTIATE_TEST_SUITE_P(Moments, AbortedRowTest, ::testing::ValuesIn(kAbortMoments),
                         [](const auto& info) { return std::string(info.param.name); });

// The run killed by strace at the `when`th call of `calls` on one file: a write of the project
// database's log, which every save makes, or the removal of the recovery file after a save
// that committed. The database stays whole, and whatever recovery file the kill left is restored.
struct InjectedKill {
  const char* file;  // "-wal" of the project, or "vorn.save"
  const char* calls;
  int when;
};

const InjectedKill kInjectedKills[] = {
    {"vorn.save", "unlink,unlinkat", 2}, {"vorn.save", "unlink,unlinkat", 3}, {"vorn.save", "unlink,unlinkat", 6},
    {"-wal", "write,pwrite64", 2},       {"-wal", "write,pwrite64", 9},       {"-wal", "write,pwrite64", 40},
};

class InjectedKillTest : public KillTest, public ::testing::WithParamInterface<InjectedKill> {};

TEST_P(InjectedKillTest, ASaveStepLosesNothing) {
  const InjectedKill& inject = GetParam();
  addRecipeRows("Killed", {kLongNarrowC1s});
  const std::string file =
      std::string(inject.file) == "vorn.save" ? (fs::programFolder() / "vorn.save").string() : project + "-wal";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto log = std::filesystem::path(project).parent_path() / "strace.log";
  const std::string command = "TARNEX_E2E_PROJECT='" + project + "' strace -o '" + log.string() + "' -P '" + file +
                              "' -e trace=" + inject.calls + " -e inject=" + inject.calls +
                              ":signal=SIGKILL:when=" + std::to_string(inject.when) + " '" + self +
                              "' --gtest_filter=EndToEndChild.RunsUntilKilled > /dev/null 2>&1";
  ::testing::runCommand(command);
  std::ifstream traced(log);
  const std::string calls{std::istreambuf_iterator<char>(traced), {}};
  EXPECT_NE(calls.find("+++ killed by SIGKILL +++"), std::string::npos) << calls;
  // The project database opens and holds every table's rows whole.
  try {
    auto db = dao::DBEngine::instance().OpenDatabase(project, false, true);
    db->OpenRecordset("SELECT Count(*) FROM RawDataSets", dao::dbOpenSnapshot)->Close();
    db->Close();
  } catch (const std::exception& error) { FAIL() << "the project database: " << error.what(); }
  const auto recovery = countedRecovery();
  if (!recovery) {
    ui::ScriptedDialogs dialogs;
    vorncap::RecoverSaveFile(databases);
    EXPECT_EQ(dialogs.pending(), 0u);
    return;
  }
  const com::Variant npts = record(recovery->id, "npts");
  EXPECT_EQ(npts.isNull() ? "no record" : npts.toString(), std::to_string(recovery->counts.size()));
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Would you like to attempt a recovery of this data to its intended project?", ui::vbYes)
      .expectMsgBox("The save file", ui::vbOK);
  vorncap::RecoverSaveFile(databases);
  EXPECT_TRUE(dialogs.transcript().size() == 2 &&
              dialogs.transcript()[1].find("restored successfully") != std::string::npos)
      << dialogs.transcript().back();
  EXPECT_FALSE(std::filesystem::exists(viewer::recoveryFilePath()));
}

// One case per kill point, named after the file, its calls and the call killed at.
INSTANTIATE_TEST_SUITE_P(EverySaveStep, InjectedKillTest, ::testing::ValuesIn(kInjectedKills), [](const auto& info) {
  const char* file = info.param.file[0] == '-' ? info.param.file + 1 : info.param.file;
  std::string name = std::string(file) + "_" + info.param.calls + "_" + std::to_string(info.param.when);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
});

// The counts of the shown document's spectra, in collection order.
std::vector<std::vector<LONG>> countsOf(IEDoc* doc) {
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  LONG count = 0;
  COM_CHECK(datasets->get_Count(&count));
  std::vector<std::vector<LONG>> spectra;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<ISpectrumDataset> spectrum;
    COM_CHECK(datasets->get_Item(com::Variant(i), spectrum.out()));
    LONG npts = 0;
    COM_CHECK(spectrum->get_Npts(&npts));
    auto& counts = spectra.emplace_back();
    for (LONG k = 0; k < npts; ++k) COM_CHECK(spectrum->get_DPoint(k, &counts.emplace_back()));
  }
  return spectra;
}

// The ordinates of each block as xyconv lists them.
std::vector<std::vector<LONG>> vamasOrdinates(const std::string& read) {
  std::vector<std::vector<LONG>> blocks;
  for (const auto& block : vornexport::test::readBlocks(read)) {
    auto& ordinates = blocks.emplace_back();
    for (const auto& [x, y] : block.points) ordinates.push_back(std::lround(y));
  }
  return blocks;
}

// The counts of column B from row 9 of each worksheet as the openpyxl listing gives them.
std::vector<std::vector<LONG>> workbookCounts(const std::string& listing) {
  std::vector<std::vector<LONG>> sheets;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("sheet ")) {
      sheets.emplace_back();
      continue;
    }
    int row = 0;
    long value = 0;
    if (!sheets.empty() && std::sscanf(line.c_str(), "B%d %ld", &row, &value) == 2 && row >= 9)
      sheets.back().push_back(value);
  }
  return sheets;
}

// The operator's day from the menus: a new project database, the demonstration recipe imported
// from the demonstration project, a run on the simulated instrument, and its spectra exported as
// a VAMAS file and a workbook that other programs read back.
class OperatorSessionTest : public EndToEndTest {
 protected:
  void click(const char* name) const { clickBarTool(*window, name); }
  static QTreeWidgetItem* node(QTreeWidget& tree, const QString& text) {
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.isEmpty() ? nullptr : found.front();
  }
  static void press(QTreeWidget& tree, QTreeWidgetItem* item, Qt::Key key) {
    tree.setCurrentItem(item);
    QTest::keyClick(&tree, key);
  }
  void expectExport(QPushButton* vornexport::frmSourceInfo::*format, const std::filesystem::path& file) {
    dialogs.expectForm("frmSourceInfo", [format](ui::ModalDialog& dialog) {
      auto& form = dynamic_cast<vornexport::frmSourceInfo&>(dialog);
      EXPECT_EQ(form.txtSourcePrj->text(), "Surface");
      EXPECT_EQ(form.txtSourceExp->text(), "Oxide");
      (form.*format)->click();
    });
    dialogs.expectSaveFile("Export File Dialog", file.string()).expectMsgBox("Out put successful.", ui::vbOK);
  }

  ui::ScriptedDialogs dialogs;
};

TEST_F(OperatorSessionTest, ANewDatabaseAnImportedRecipeARunAndItsExportsReadBackByOtherPrograms) {
  EXPECT_EQ(vornexport::test::outputOf(VORNCAPDEMO_PROGRAM, {}), "") << "the demonstration project seeded";
  const auto demo = fs::dataFolder() / "Demo.mdb";
  ASSERT_TRUE(std::filesystem::exists(demo));
  window = LoadMainWindow(host);
  ASSERT_TRUE(window);
  window->attachRunEngine(host);
  window->show();

  // File, New, Project database.
  project = (fs::dataFolder() / "session.mdb").string();
  dialogs.expectSaveFile("Save As", (fs::dataFolder() / "session").string());
  click("mnuNewDb");
  ASSERT_EQ(window->CurrentProject(), project);

  // Get Categories/Recipies: the gold survey of the demonstration project's Films.
  dialogs.expectOpenFile("Open", demo.string());
  click("GetRemote");
  auto* import = dynamic_cast<vorndialogs::ImportDlg*>(ui::forms().find("ImportDlg"));
  ASSERT_NE(import, nullptr);
  import->TreeView1->expandAll();
  press(*import->TreeView1, node(*import->TreeView1, "(-)Films"), Qt::Key_Space);
  press(*import->TreeView1, node(*import->TreeView1, "(-)Gold survey"), Qt::Key_Space);
  import->CopyBtn->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::isFormLoaded("ImportDlg"));
  auto imported = dao::DBEngine::instance().OpenDatabase(project);
  EXPECT_EQ(imported->OpenRecordset("SELECT * FROM tblExperiment", dao::dbOpenSnapshot)->RecordCount(), 1);
  // Only the recipe and its script rows come; the templates they name stay behind.
  EXPECT_EQ(imported->OpenRecordset("SELECT * FROM tblExpList", dao::dbOpenSnapshot)->RecordCount(), 4);
  EXPECT_TRUE(
      imported
          ->OpenRecordset("SELECT * FROM tblTemplate WHERE templateName IN ('Au 4f', 'Survey')", dao::dbOpenSnapshot)
          ->Eof());
  imported->Close();

  // The recipe chosen in the project tree, the experiment named, and run.
  window->TreeView1_->expandAll();
  QTreeWidgetItem* recipe = node(*window->TreeView1_, "Gold survey");
  ASSERT_NE(recipe, nullptr);
  QTest::mouseClick(window->TreeView1_->viewport(), Qt::LeftButton, {},
                    window->TreeView1_->visualItemRect(recipe).center());
  EXPECT_EQ(window->ScriptObj().GetCurrentScriptName(), "Gold survey");
  com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Surface"));
  com::putProperty(window->DocCtl1->control(), "Expname", com::Variant("Oxide"));
  run(1);
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), "Idle");
  const auto units = stored();
  ASSERT_EQ(units.spectra.size(), 2u) << "the survey and Au 4f stored";
  EXPECT_EQ(units.spectra[0].method, "Survey");
  EXPECT_EQ(units.spectra[0].npts, 1101);
  EXPECT_NEAR(units.spectra[0].peak(), 932.6, 2) << "Cu 2p, the simulated sample's strongest line";
  EXPECT_EQ(units.spectra[1].templateName, "Au 4f");
  const com::Variant cdoc = com::getProperty(window->pgraph1->control(), "cdoc");
  ASSERT_NE(cdoc.pdispVal, nullptr);
  const auto shown = countsOf(com::ComPtr<IDispatch>(cdoc.pdispVal).query<IEDoc>().get());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], units.spectra[0].counts) << "the shown document holds what was stored";

  // File, Export: VAMAS, read by xyconv.
  const auto vamas = fs::dataFolder() / "Oxide.vms";
  dialogs.expectForm("frmInstrumentInfo", [](ui::ModalDialog& dialog) {
    auto& form = dynamic_cast<vornexport::frmInstrumentInfo&>(dialog);
    form.txtInstitution->setText("Surface Lab");
    form.txtModel->setText("Vorn 5");
    form.cmdNext->click();
  });
  expectExport(&vornexport::frmSourceInfo::cmdVamas, vamas);
  click("mnuExport");
  const std::string read = vornexport::test::readBack(vamas);
  const std::string written = vornexport::test::fileText(vamas);
  EXPECT_NE(written.find("\r\nSurface Lab\r\nVorn 5\r\n"), std::string::npos) << "the institution and model asked for";
  EXPECT_EQ(vamasOrdinates(read), shown);

  // File, Export: the workbook, read by openpyxl.
  const auto book = fs::dataFolder() / "Oxide.xlsx";
  expectExport(&vornexport::frmSourceInfo::cmdExcel, book);
  click("mnuExport");
  ASSERT_TRUE(std::filesystem::exists(book)) << "the workbook file written";
  const std::string listing = sheet::testing::openpyxlListing(book.string(), false);
  EXPECT_EQ(workbookCounts(listing), shown);
  for (const char* expected : {"sheet Sheet1\n", "B2 'Surface'\n", "B3 'Oxide'\n", "sheet Sheet2\n",
                               "series Spectrum Sheet1!$A$9:$A$1109 Sheet1!$B$9:$B$1109 "})
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\nin\n" << listing;
  EXPECT_EQ(dialogs.pending(), 0u);
}

// Looks at a widget each time it is about to paint.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(std::function<void()> look) : look_(std::move(look)) {}

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) look_();
    return false;
  }
  std::function<void()> look_;
};

// A row whose live chart is looked at, and the energy span it shows once most of its points are in.
struct LiveChart {
  const char* name;
  Row row;
  double leastSpan, mostSpan;
};

const LiveChart kLiveCharts[] = {
    {"ASurveyOf0To1100eV",
     {"Survey", {{"Scans/time", "1"}, {"LBE", "0"}, {"Window Width", "1100"}, {"Ev/Step", "1"}, {"Res#", "1"}}},
     1000,
     1101},
    {"ARegionOf20eV",
     {"Scanned", {{"Scans/time", "1"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
     10,
     20.5},
};

class LiveChartTest : public EndToEndTest, public ::testing::WithParamInterface<LiveChart> {};

// The live chart at the window's start size, looked at each time it paints while the row acquires:
// its energy labels read high to low, apart, whole.
TEST_P(LiveChartTest, EnergyLabelsStayReadableWhileTheRowAcquires) {
  const LiveChart& live = GetParam();
  addRecipeRows("Live", {live.row});
  startWindow("Live");
  auto* graph = dynamic_cast<chart::ChartWidget*>(window->pgraph1->findChild<QWidget*>("graph1"));
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(graph->isVisible());
  bool spanSeen = false;
  std::set<std::string> faults;
  PaintWatch look([&] {
    if (!window->ScriptObj().inscan) return;
    const EnergyAxis axis = energyAxis(*graph);
    if (axis.span <= 1) return;  // no counts yet
    if (axis.span >= live.leastSpan && axis.span <= live.mostSpan) spanSeen = true;
    for (const auto& fault : axis.faults) faults.insert(fault + " over " + std::to_string(axis.span) + " eV");
  });
  graph->installEventFilter(&look);
  ui::ScriptedDialogs dialogs;
  run(1);
  graph->removeEventFilter(&look);
  EXPECT_TRUE(spanSeen) << "the row seen with most of its points";
  for (const auto& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Rows, LiveChartTest, ::testing::ValuesIn(kLiveCharts),
                         [](const auto& info) { return std::string(info.param.name); });

// A line a stored spectrum shows: the energy of its most counts, or of the most within `reach` eV
// of the line (a survey's).
struct Line {
  double energy;
  double reach = std::numeric_limits<double>::infinity();
};
const Line kAl2p{74.4}, kAu4f{83.98}, kAu4fInSurvey{83.98, 3}, kC1s{284.8}, kO1s{531.0}, kCu2p{932.6};

// The recipes of the demonstration project that the seeding program makes, each with the spectra it
// stores in their order: its regions, a loop's twice, a profile's every cycle, a position table's at
// every spot.
struct DemonstrationRecipe {
  const char* category;
  const char* name;
  std::vector<Line> lines;
};

const DemonstrationRecipe kDemonstrationRecipes[] = {{"Films", "Gold survey", {kAu4fInSurvey, kAu4f}},
                                                     {"Films", "Carbon check", {kC1s, kC1s}},
                                                     {"Oxides", "Alumina", {kAl2p, kO1s}},
                                                     {"Oxides", "Copper oxide", {kC1s, kCu2p, kO1s, kO1s}},
                                                     {"Profiles", "Layers", {kC1s, kO1s, kC1s, kO1s, kC1s, kO1s}},
                                                     {"Stage", "C 1s spot", {kC1s}},
                                                     {"Stage", "Wafer map", {kC1s, kC1s, kC1s}}};

// The demonstration project as the seeding program makes it, opened in the window on the simulated
// instrument and the simulated stage that the seed configures.
class DemonstrationTest : public EndToEndTest {
 protected:
  void SetUp() override {
    // A first run leaves the motion control to choose.
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").deleteValue("InterfaceType");
    ASSERT_EQ(vornexport::test::outputOf(VORNCAPDEMO_PROGRAM, {}), "") << "the demonstration project seeded";
    project = (fs::dataFolder() / "Demo.mdb").string();
  }

  std::set<std::string> recipes() const {
    std::set<std::string> names;
    auto rows = dao::DBEngine::instance().OpenDatabase(project)->OpenRecordset(
        "SELECT [project name] AS category, [experiment name] AS name FROM tblExperiment", dao::dbOpenSnapshot);
    for (; !rows->Eof(); rows->MoveNext())
      names.insert((*rows)["category"].Value().toString() + ":" + (*rows)["name"].Value().toString());
    return names;
  }
  long spectra() const {
    return dao::DBEngine::instance()
        .OpenDatabase(project)
        ->OpenRecordset("SELECT * FROM RawDataSets", dao::dbOpenSnapshot)
        ->RecordCount();
  }
};

TEST_F(DemonstrationTest, TheSeedMakesTheRecipesRunBelow) {
  std::set<std::string> listed;
  for (const auto& recipe : kDemonstrationRecipes) listed.insert(std::string(recipe.category) + ":" + recipe.name);
  EXPECT_EQ(recipes(), listed);
}

class DemonstrationRecipeTest : public DemonstrationTest, public ::testing::WithParamInterface<DemonstrationRecipe> {};

// The recipe run from the window to its end; each spectrum it stores was measured: scans counted
// and counts above zero.
TEST_P(DemonstrationRecipeTest, RunsToItsEnd) {
  const DemonstrationRecipe& recipe = GetParam();
  COM_CHECK(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY));
  motion::SimAttachment stage{kDefaultControllerAddress, std::make_shared<motion::Sim6K4>()};
  window = LoadMainWindow(host);
  ASSERT_TRUE(window);
  window->attachRunEngine(host);
  window->show();
  EXPECT_TRUE(window->MotionInstalled());
  EXPECT_TRUE(window->AxisXInstalled() && window->AxisYInstalled() && window->AxisRInstalled());
  EXPECT_FALSE(window->AxisZInstalled());
  window->LoadProject(project);

  window->StateEng("LoadNewScript", {com::Variant(project), com::Variant(recipe.category), com::Variant(recipe.name)});
  com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Demo"));
  com::putProperty(window->DocCtl1->control(), "Expname", com::Variant(recipe.name));
  const long before = spectra();
  ui::ScriptedDialogs dialogs;
  run(1);
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), "Idle");
  EXPECT_EQ(spectra() - before, static_cast<long>(recipe.lines.size()));

  auto db = dao::DBEngine::instance().OpenDatabase(project);
  auto rows = db->OpenRecordset("SELECT * FROM RawDataSets ORDER BY ID", dao::dbOpenSnapshot);
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  for (std::size_t n = 0; !rows->Eof(); rows->MoveNext(), ++n) {
    const std::string name = (*rows)["experiment name"].Value().toString() + " #" + std::to_string(n + 1);
    EXPECT_GE((*rows)["NumScans"].Value().toLong(), 1) << name;
    EXPECT_NE((*rows)["name"].Value().toString(), "") << name << ": the spectrum is named";
    SAFEARRAY* values = nullptr;
    COM_CHECK(engine->DAOToArray((*rows)["Data"].Value().bstrVal, VT_I4, &values));
    const com::SafeArray counts(values);
    const double lbe = (*rows)["lbe"].Value().toDouble(), dbe = (*rows)["EvStep/dbe"].Value().toDouble();
    const LONG npts = counts.count();
    if (n >= recipe.lines.size()) continue;
    const Line& line = recipe.lines[n];
    std::optional<double> top;
    LONG most = 0;
    for (LONG i = 0; i < npts; ++i) {
      const double energy = lbe + (npts - 1 - i) * dbe;
      const LONG here = counts.at<LONG>(counts.lbound() + i);
      if (std::fabs(energy - line.energy) <= line.reach && (!top || here > most)) top = energy, most = here;
    }
    EXPECT_GT(most, 0) << name;
    ASSERT_TRUE(top) << name << " reaches no line at " << line.energy;
    EXPECT_NEAR(*top, line.energy, std::max(0.6, dbe)) << name << ": the most counts lie at the line";
  }
}

INSTANTIATE_TEST_SUITE_P(Demonstration, DemonstrationRecipeTest, ::testing::ValuesIn(kDemonstrationRecipes),
                         [](const auto& info) {
                           std::string name = std::string(info.param.category) + "_" + info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// The project's raw units of "Surface"/"Oxide" read through the serializer in a process of its
// own: a line per unit with its spectra, then per spectrum a line of its numbers and one of its template.
TEST(EndToEndChild, ReadsTheRawUnits) {
  const char* project = std::getenv("TARNEX_E2E_READ");
  if (!project) GTEST_SKIP() << "runs as the reading program only";
  auto db = dao::DBEngine::instance().OpenDatabase(project);
  auto units = db->OpenRecordset(
      "SELECT DISTINCT docId FROM RawDataSets WHERE [Project Name] = 'Surface' AND [experiment name] = 'Oxide'",
      dao::dbOpenSnapshot);
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  std::ofstream report(std::string(project) + ".report");
  report.precision(17);
  for (; !units->Eof(); units->MoveNext()) {
    com::ComPtr<IEDoc> doc;
    COM_CHECK(serializer->LoadRawUnit(dao::automationOf(db).get(), (*units)["docId"].Value().toLong(), com::Variant(),
                                      doc.out()));
    const auto datasets = com::getProperty(doc.get(), "Datasets");
    const long count = com::getProperty(datasets.pdispVal, "Count").toLong();
    report << "unit " << count << "\n";
    for (long i = 1; i <= count; ++i) {
      auto spectrum = com::ComPtr<IDispatch>(com::callMethod(datasets.pdispVal, "Item", {com::Variant(i)}).pdispVal)
                          .query<ISpectrumDataset>();
      LONG npts = 0, res = 0, line = 0;
      double lbe = 0, dbe = 0;
      BSTR method = nullptr, templateName = nullptr;
      COM_CHECK(spectrum->get_Npts(&npts));
      COM_CHECK(spectrum->get_LowBe(&lbe));
      COM_CHECK(spectrum->get_DBe(&dbe));
      COM_CHECK(spectrum->get_Resolution(&res));
      COM_CHECK(spectrum->get_ScriptLineNumber(&line));
      COM_CHECK(spectrum->get_Method(&method));
      COM_CHECK(spectrum->get_Template(&templateName));
      BSTR comment = nullptr;
      LONG numScans = 0;
      COM_CHECK(spectrum->get_Comment(&comment));
      COM_CHECK(spectrum->get_NScans(&numScans));
      Stored s{npts,
               res,
               line,
               lbe,
               dbe,
               com::Bstr::attach(method).str(),
               com::Bstr::attach(templateName).str(),
               {},
               numScans,
               com::Bstr::attach(comment).str()};
      for (LONG k = 0; k < npts; ++k) {
        LONG value = 0;
        COM_CHECK(spectrum->get_DPoint(k, &value));
        s.counts.push_back(value);
      }
      report << s.method << " " << s.npts << " " << s.res << " " << s.line << " " << s.lbe << " " << s.dbe << " "
             << s.peak() << " " << s.numScans;
      for (LONG k = 0; k < npts; ++k) report << " " << s.counts[k];
      report << "\n" << s.templateName << "\n" << s.comment << "\n";
    }
  }
}

// The killed program of the tests above: it runs the recipe "Killed" in the machine root it inherits.
TEST(EndToEndChild, RunsUntilKilled) {
  const char* project = std::getenv("TARNEX_E2E_PROJECT");
  if (!project) GTEST_SKIP() << "runs as the killed program only";
  kernel::VirtualClock clock{1000};
  ui::testing::application();
  controller::InitializeFromRegistry(true);
  static const auto* driver = new controller::SimulatedDriver;
  (void)driver;
  for (const char* library : {SPECTREL_LIBRARY, VIEWER_LIBRARY, SERIALIZE_LIBRARY, CONTROLLER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  vornrun::RunEngineHost host;
  MoldedMain* window = LoadMainWindow(host);
  ASSERT_TRUE(window);
  window->attachRunEngine(host);
  window->show();
  window->LoadProject(project);
  window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("E2E"), com::Variant("Killed")});
  com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Surface"));
  com::putProperty(window->DocCtl1->control(), "Expname", com::Variant("Oxide"));
  window->Appendchk_.setValue(1);
  window->RunBtn->setVisible(true);
  controller::runWithClockMoving(
      clock, [&] { QTest::mouseClick(window->RunBtn, Qt::LeftButton); }, 20);
}

}  // namespace
}  // namespace vorncap::test
