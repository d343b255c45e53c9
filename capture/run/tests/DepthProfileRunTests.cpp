// The "Depth Profile" row on the simulated instrument and the virtual clock: its template's
// regions from the project database, the spectra of each cycle in the viewer's document with
// their areas and chart objects, read back by member name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AcquisitionTest.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "com/Dispatch.h"
#include "vb/Colours.h"

namespace vornrun::test {
namespace {

using com::Variant;

// One region as regions() writes it to the template table. The scan entry is text because it may
// be a count or a time, and res is a double so that invalid numbers can be stored too.
struct Region {
  const char* name;
  double cbe;
  const char* scansTime = "1";
  double res = 2;
};

const Region kCarbon{"C 1s", 284.8};
const Region kOxygen{"O 1s", 532};
const Region kSilicon{"Si 2p", 99.3};

// Gives a null pointer for a value that holds no object.
com::ComPtr<IDispatch> objectOf(const Variant& value) {
  return value.type() == VT_DISPATCH ? com::ComPtr<IDispatch>(value.pdispVal) : nullptr;
}

// Reads by member name through IDispatch, the way a script would; args carries an index or key, as
// in Item(1).
Variant get(const com::ComPtr<IDispatch>& object, const char* name, std::initializer_list<Variant> args = {}) {
  return com::getProperty(object.get(), name, args);
}

// Assigns an object reference, like Set in Visual Basic. A null value clears the reference, which
// the destructor relies on.
void putRef(IDispatch* target, const char* name, IDispatch* value) {
  com::invokeByName(target, name, DISPATCH_PROPERTYPUTREF, {Variant(value)});
}

// A date counts days, so 30 s is stored as about 0.000347. Rounding to whole seconds lets the
// tests compare for equality.
double seconds(const Variant& duration) { return std::round(duration.toDate() * 86400); }

// Sets up what a depth profile row needs beyond a plain acquisition: a project database with the
// template's regions, a document that collects the spectra, and a chart to draw in. The row runs
// from start to end inside profile(), so a test that wants to act in the middle of it hooks onStep
// or the viewer's onUpData.
class DepthProfileTest : public AcquisitionTest {
 protected:
  DepthProfileTest() {
    EXPECT_EQ(com::registerServerLibrary(VIEWER_LIBRARY), S_OK);
    const auto project = machineRootPath() / "project.mdb";
    // The tests write to a copy, which leaves the template database as it is. copy_file throws if
    // the target exists, so the machine's root must not hold a project.mdb yet.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", project);
    scriptObject.remote = dbEngine.OpenDatabase(project.string());
    viewer.document = com::createObject<IEDoc>("Spectrel.EDoc");
    viewer.controlObject = com::createObject<IDispatch>("VornViewer.ViewCtl");
    // The group number that the tests later expect in the GrpID of the template's rows and the
    // GroupID of the spectra.
    viewer.answers["GetNextGrpNum"] = Variant(7L);
    viewer.keepsCounts = true;
    // Short scans: a region takes about a second of the clock.
    com::ComPtr<IDetector> detector;
    // Fetched while no row is running, since the controller lends no detector during an
    // accumulation. The local pointer lets go of it when the constructor ends.
    COM_CHECK(controllerObject()->GetDetector(detector.out()));
    COM_CHECK(detector->put_DwellTime(20));
    // Stands for the viewer's own curve at index 0. Two tests check that the row and the profile
    // curves leave it untouched.
    chart->addSeries(chart::scFastLine).style.change([](chart::SeriesStyle& style) { style.name = "spectrum"; });
    viewer.answers["miGSControl"] = Variant(static_cast<IDispatch*>(chart::chartAutomation(chart).get()));
    // Each new spectrum joins the document with the viewer's own chart object.
    viewer.makeSpectrum = [this] {
      auto made = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
      COM_CHECK(made->put_Visible(VARIANT_TRUE));
      auto binding = com::createObject<IDispatch>("VornViewer.Spectrum");
      // The binding holds the spectrum and, two lines on, the spectrum holds the binding. This
      // ring of references would keep both alive, which is why the destructor cuts it.
      putRef(binding.get(), "Spec", made.get());
      putRef(binding.get(), "cdoc", viewer.controlObject.get());
      COM_CHECK(made->put_ObjectRef(binding.get()));
      // Added last, so a spectrum is already visible and bound when it enters the document.
      COM_CHECK(datasets()->Add(made.get()));
      return made;
    };
    // The clock moves on meanwhile too: the whole row runs in one call.
    runSetUp.serveEvents() = [this] {
      step();
      // Called after the step, so the hook sees the instrument as that step left it.
      if (onStep) onStep();
    };
  }

  // The spectra, their groups and peaks hold their chart objects, which hold them.
  ~DepthProfileTest() override {
    // Stops whatever still accumulates before the spectra are taken apart below.
    withClockRunning([&] { session.controls().AbortScan(); });
    for (long d = 1; d <= spectra(); ++d) {
      const auto dataset = spectrum(d);
      putRef(dataset.get(), "ObjectRef", nullptr);
      const auto groups = objectOf(get(dataset, "CompositionGroups"));
      for (long g = 1; g <= get(groups, "Count").toLong(); ++g) {
        const auto group = objectOf(get(groups, "Item", {Variant(g)}));
        const auto peaks = objectOf(get(group, "Peaks"));
        // Peaks are reached through their group, and collections count from 1.
        for (long p = 1; p <= get(peaks, "Count").toLong(); ++p)
          putRef(objectOf(get(peaks, "Item", {Variant(p)})).get(), "ObjectRef", nullptr);
        putRef(group.get(), "ObjectRef", nullptr);
      }
    }
  }

  void regions(std::initializer_list<Region> list) {
    // Rows are appended, so several calls add up, and the order of the list is the order in which
    // the regions are acquired.
    auto table = scriptObject.remote->OpenRecordset("tblDepthProfile", dao::dbOpenDynaset);
    for (const auto& r : list) {
      // TableName has to equal the row's funcName, which addRow builds as the type followed by "
      // template"; that is how these regions belong to the row. A window of 10 eV in 0.5 eV steps
      // makes 21 points.
      table->AddNew();
      (*table)["TableName"].Value(Variant("Depth Profile template"));
      (*table)["RegionName"].Value(Variant(r.name));
      (*table)["CBE"].Value(Variant(r.cbe));
      (*table)["ScanType"].Value(Variant(true));
      (*table)["WW"].Value(Variant(10.0));
      (*table)["Scans/Time"].Value(Variant(r.scansTime));
      (*table)["Res#"].Value(Variant(r.res));
      (*table)["EV/Step"].Value(Variant(0.5));
      table->Update();
    }
  }

  // The clock moves in steps of 100 ms instead of the usual 10, because a profile spans whole
  // etches: 30 s then take 300 steps rather than 3000.
  std::string profile(const Options& options) {
    return runRow(
        "Depth Profile", options, [this](auto& rs, auto& c, auto& v) { rows.depth.ExDepthProfile(rs, c, v); }, true,
        100);
  }

  com::ComPtr<IDatasetCollection> datasets() {
    com::ComPtr<IDatasetCollection> all;
    COM_CHECK(viewer.document->get_Datasets(all.out()));
    return all;
  }
  long spectra() { return get(com::ComPtr<IDispatch>(datasets().get()), "Count").toLong(); }
  com::ComPtr<IDispatch> spectrum(long n) {
    return objectOf(get(com::ComPtr<IDispatch>(datasets().get()), "Item", {Variant(n)}));
  }
  // Looks up a named entry in the spectrum's Properties collection, such as EtchTime, which is not
  // a member of the spectrum itself.
  Variant property(long n, const char* name) {
    return get(objectOf(get(spectrum(n), "Properties")), "Item", {Variant(name)});
  }
  // The spectrum's one composition group and its area peak.
  com::ComPtr<IDispatch> groupOf(long n) {
    const auto groups = objectOf(get(spectrum(n), "CompositionGroups"));
    EXPECT_EQ(get(groups, "Count").toLong(), 1) << n;
    return objectOf(get(groups, "Item", {Variant(1L)}));
  }
  com::ComPtr<IDispatch> areaOf(long n) {
    return objectOf(get(objectOf(get(groupOf(n), "Peaks")), "Item", {Variant(1L)}));
  }

  // Every spectrum's cycle and etch time, in the order acquired.
  std::vector<std::pair<long, double>> cycles() {
    std::vector<std::pair<long, double>> out;
    for (long n = 1; n <= spectra(); ++n)
      out.emplace_back(get(spectrum(n), "Cycle").toLong(), seconds(property(n, "EtchTime")));
    return out;
  }
  // The template's rows: cycle and etch time.
  std::vector<std::pair<long, double>> rowsAfter() {
    std::vector<std::pair<long, double>> out;
    // Sorting by ID gives the rows in the order regions() added them, so the results can be
    // matched to the regions by position.
    auto table = scriptObject.remote->OpenRecordset("SELECT * FROM tblDepthProfile ORDER BY ID", dao::dbOpenSnapshot);
    for (; !table->Eof(); table->MoveNext())
      out.emplace_back((*table)["Cycle"].Value().toLong(), seconds((*table)["etchtime"].Value()));
    return out;
  }
  // Changes the stored script row while it runs, as an edit during a pause would. The bracketed v
  // is no field, so the query treats it as a parameter, and an empty query name makes a temporary
  // one. All Depth Profile rows in the table are changed.
  void setScriptOption(const char* field, const char* value) {
    auto update = databases.ProgramDb->CreateQueryDef(
        "", std::string("UPDATE tblExpList SET ") + field + " = [v] WHERE funcType = 'Depth Profile'");
    update->Parameters("v")->Value(Variant(value));
    update->Execute();
  }

  // Initialised before the constructor's body runs, which already adds a series to it.
  std::shared_ptr<chart::Chart> chart = std::make_shared<chart::Chart>();
  std::function<void()> onStep;
};

using Cycles = std::vector<std::pair<long, double>>;

TEST_F(DepthProfileTest, TwoRegionsOverThreeCyclesCarryTheEtchTimeBeforeTheirCycle) {
  regions({kCarbon, kOxygen});
  EXPECT_EQ(profile({{"Cycles", "3"}, {"Etch", "30"}, {"Rotate", "off"}}), "");
  // A spectrum carries the etching done before it: nothing in cycle 1, 30 s in cycle 2 and 2 x 30
  // = 60 s in cycle 3.
  EXPECT_EQ(cycles(), (Cycles{{1, 0}, {1, 0}, {2, 30}, {2, 30}, {3, 60}, {3, 60}}));
  // The template's rows end one etch further on, at 3 x 30 = 90 s, although the gun ran for 60 s,
  // as no etch follows the last cycle.
  EXPECT_EQ(rowsAfter(), (Cycles{{3, 90}, {3, 90}}));
  // The tolerance amounts to two clock steps of 100 ms.
  EXPECT_NEAR(ionGunMs, 60000, 200) << "two etches of 30 s";
  auto table = scriptObject.remote->OpenRecordset("SELECT * FROM tblDepthProfile ORDER BY ID", dao::dbOpenSnapshot);
  for (int k = 0; !table->Eof(); ++k, table->MoveNext()) {
    EXPECT_EQ((*table)["GrpID"].Value().toLong(), 7);
    // The colour follows the region's position, starting at 0.
    EXPECT_EQ((*table)["Color"].Value().toLong(), vb::QBColor(k));
  }
  for (long n = 1; n <= spectra(); ++n) {
    EXPECT_EQ(get(spectrum(n), "GroupID").toLong(), 7) << n;
    EXPECT_FALSE(get(spectrum(n), "Visible").toBool()) << n;
    const auto area = areaOf(n);
    EXPECT_FALSE(get(area, "IsIncluded").toBool());
    EXPECT_EQ(get(area, "SensitivityFactor").toDouble(), 999);
    EXPECT_GT(get(area, "Area").toDouble(), 0) << n;
    // The peak's chart object has to lead back to the very same peak, so the pointers are compared
    // and not the values.
    EXPECT_EQ(objectOf(get(objectOf(get(area, "ObjectRef")), "pk")).get(), area.get()) << "its PeakObj";
    EXPECT_EQ(objectOf(get(objectOf(get(groupOf(n), "ObjectRef")), "BackGrnd")).get(), groupOf(n).get())
        << "its BackGround";
  }
  // The two regions alternate, so the odd spectra are C 1s and the even ones O 1s.
  for (long n : {1, 3, 5}) EXPECT_NEAR(get(areaOf(n), "Be").toDouble(), 284.8, 1.0) << "C 1s, spectrum " << n;
  EXPECT_EQ(viewer.count("Method Depth Profile"), 6);
  // The row saves once for all six spectra, not once per cycle.
  EXPECT_EQ(viewer.count("saveCDocInPlace"), 1);
  EXPECT_FALSE(viewer.isScanning());
  EXPECT_TRUE(chart->series(0).style.get().active) << "the completion leaves other series alone";
}

TEST_F(DepthProfileTest, OneCycleEtchesNothing) {
  regions({kCarbon, kOxygen});
  EXPECT_EQ(profile({{"Cycles", "1"}, {"Etch", "00:30"}}), "");
  EXPECT_EQ(cycles(), (Cycles{{1, 0}, {1, 0}}));
  // The time in the template's rows moves on by one etch even here, where the gun was never on.
  // "00:30" means the same 30 s as the plain "30" used elsewhere.
  EXPECT_EQ(rowsAfter(), (Cycles{{1, 30}, {1, 30}}));
  EXPECT_EQ(ionGunMs, 0);
}

TEST_F(DepthProfileTest, CyclesAndEtchTimeEnteredDuringAPauseCountFromTheNextCycle) {
  regions({kCarbon, kOxygen});
  // The pause is pressed during the first etch; the row holds after it.
  bool pressed = false;
  onStep = [&] {
    auto& state = runSetUp.state();
    // Presses pause once, at the first step with the gun on. pressed stays true afterwards, so the
    // second etch does not pause again.
    if (!pressed && ionGunOn()) pressed = state.RunPaused = true;
    // Waits for the gun to go off, so the new values are entered while the row holds between the
    // etch and cycle 2.
    if (!state.RunPaused || ionGunOn()) return;
    // ov1 is the value of the first option, which is Cycles here, so the run shrinks from 4 cycles
    // to 3.
    setScriptOption("ov1", "3");
    state.AdjEtchSec = 45;
    state.RunPaused = false;
  };
  EXPECT_EQ(profile({{"Cycles", "4"}, {"Etch", "30"}}), "");
  EXPECT_TRUE(pressed);
  // Cycle 2 keeps the 30 s already etched, and the new time counts from the next etch: 30 + 45 =
  // 75 s before cycle 3.
  EXPECT_EQ(cycles(), (Cycles{{1, 0}, {1, 0}, {2, 30}, {2, 30}, {3, 75}, {3, 75}}));
  // The rows are again one etch ahead, 75 + 45 = 120 s.
  EXPECT_EQ(rowsAfter(), (Cycles{{3, 120}, {3, 120}}));
  EXPECT_NEAR(ionGunMs, 75000, 200) << "30 s, then 45 s, and none after the last cycle";
}

TEST_F(DepthProfileTest, AStopKeepsWhatWasAcquiredWithItsArea) {
  regions({kCarbon, kOxygen, kSilicon});
  // Stop once cycle 2's second region shows its peak.
  viewer.onUpData = [this](const std::vector<long>& counts) {
    // With three regions, spectra 4 to 6 belong to cycle 2, so the fifth is its second region.
    // Waiting for 20 counts gives the stopped spectrum enough signal for an area above zero.
    if (viewer.count("NewSpectrum") == 5 && !counts.empty() && std::ranges::max(counts) >= 20)
      runSetUp.state().StopRunRequested = true;
  };
  EXPECT_EQ(profile({{"Cycles", "3"}, {"Etch", "30"}}), "");
  // The checks below reach for spectrum 5, so the test ends here if it was not made.
  ASSERT_EQ(spectra(), 5);
  EXPECT_GT(get(areaOf(5), "Area").toDouble(), 0) << "the stopped region's area";
  EXPECT_EQ(cycles(), (Cycles{{1, 0}, {1, 0}, {1, 0}, {2, 30}, {2, 30}}));
  // Si 2p was not reached in cycle 2 and stays at cycle 1, while the etch time is brought to 60 s
  // in all three rows. The gun itself ran for only 30 s, because the stop cut the second etch
  // short.
  EXPECT_EQ(rowsAfter(), (Cycles{{2, 60}, {2, 60}, {1, 60}}));
  EXPECT_NEAR(ionGunMs, 30000, 200) << "the second etch ends at once";
  EXPECT_EQ(viewer.count("saveCDocInPlace"), 1) << "what was acquired is saved";
  EXPECT_FALSE(viewer.isScanning());
}

// A null box means that no message box is expected. An empty error together with a box means that
// the row tells the user and ends without raising anything.
struct RefusalCase {
  const char* what;
  std::vector<Region> regions;
  Options options;
  const char* error;
  const char* box;
};

TEST_F(DepthProfileTest, ValuesThatCannotBeUsedEndTheRowBeforeASpectrumIsMade) {
  const std::vector<Region> seventeen(17, kCarbon);
  const RefusalCase cases[] = {
      {"no cycles",
       {kCarbon},
       {{"Etch", "30"}},
       "10009 Depth Profile Execution: Can not find the Cycles parameter on line 1.  Run aborted.",
       nullptr},
      {"no etch",
       {kCarbon},
       {{"Cycles", "2"}},
       "10009 Depth Profile Execution: Can not find the Etch parameter on line 2.  Run aborted.",
       nullptr},
      {"etch no time",
       {kCarbon},
       {{"Cycles", "2"}, {"Etch", "1:2:3:4"}},
       "",
       "Time format can not be converted to seconds.  Please correct input and try again."},
      {"seventeen regions",
       seventeen,
       {{"Cycles", "2"}, {"Etch", "30"}},
       "5 Depth Profile Execution: The depth profile Depth Profile template on line 4 has 17 regions; at most 16 can "
       "be acquired.  Run aborted.",
       nullptr},
      {"res 6",
       {{"C 1s", 284.8, "1", 6}},
       {{"Cycles", "2"}, {"Etch", "30"}},
       "10005 Depth Profile Execution: The resolution number is invalid",
       nullptr},
      {"res 0",
       {{"C 1s", 284.8, "1", 0}},
       {{"Cycles", "2"}, {"Etch", "30"}},
       "10005 Depth Profile Execution: The resolution number is invalid",
       nullptr},
      {"scans neither",
       {{"C 1s", 284.8, "ten"}},
       {{"Cycles", "2"}, {"Etch", "30"}},
       "10007 Depth Profile Execution: Scan time parameter on line 7, is not a time or a number of scans.  Run "
       "aborted.",
       nullptr},
      {"scans no time",
       {{"C 1s", 284.8, "1:2:3:4"}},
       {{"Cycles", "2"}, {"Etch", "30"}},
       "",
       "Time format can not be converted to seconds.  Please correct input and try again."},
  };
  for (const auto& c : cases) {
    scriptObject.remote->Execute("DELETE FROM tblDepthProfile");
    // regions() takes an initializer list, which cannot be built from a vector, so the regions go
    // in one at a time.
    for (const auto& r : c.regions) regions({r});
    if (c.box) boxes.expectMsgBox(c.box, ui::vbOK);
    viewer.clearCalls();
    // Set on purpose, so that finding it false afterwards proves that a refused row clears it as
    // well.
    viewer.isScanning(true);
    EXPECT_EQ(profile(c.options), c.error) << c.what;
    EXPECT_EQ(boxes.pending(), 0u) << c.what;
    EXPECT_EQ(spectra(), 0) << c.what;
    EXPECT_FALSE(viewer.isScanning()) << c.what;
  }
  EXPECT_EQ(scriptObject.remote->OpenRecordset("SELECT * FROM tblDepthProfile", dao::dbOpenSnapshot)
                ->Fields("GrpID")
                ->Value()
                .toLong(),
            7)
      << "a region's refusal comes after the reset";
}

TEST_F(DepthProfileTest, HidingAProfileCurveLeavesTheSpectrumSeries) {
  regions({kCarbon});
  EXPECT_EQ(profile({{"Cycles", "1"}, {"Etch", "30"}}), "");
  ASSERT_EQ(spectra(), 1);
  // The row leaves its spectra hidden, so this one is shown before its background curve is.
  com::putProperty(spectrum(1).get(), "Visible", Variant(true));
  const auto background = objectOf(get(groupOf(1), "ObjectRef"));
  const std::size_t before = chart->seriesCount();
  com::putProperty(background.get(), "visible", Variant(true));
  ASSERT_EQ(chart->seriesCount(), before + 1) << "the background curve";
  // Index 0 belongs to the spectrum's series, so the new curve has to lie above it.
  EXPECT_GT(get(background, "grapharray").toLong(), 0);
  com::putProperty(background.get(), "visible", Variant(false));
  // Hiding a second time must remove nothing more; taking away one further series would hit the
  // spectrum's own.
  com::putProperty(background.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), before);
  EXPECT_EQ(chart->series(0).style.get().name, "spectrum");
  // -1 marks a background with no curve in the chart.
  EXPECT_EQ(get(background, "grapharray").toLong(), -1);
}

}  // namespace
}  // namespace vornrun::test
