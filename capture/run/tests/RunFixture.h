#pragma once
// The run engine in a test: the spectrometer controller over the simulated boards and the motor
// control over a simulated 6K4, on the virtual clock, with a copy of the delivered program
// database, the window, viewer, document control and script object as recording fakes, and
// the boxes answered by a script. Every wait of the run moves the clock on by 100 ms.
#include <filesystem>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "enginetesting/EngineFixture.h"
#include "fs/MachineRoot.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "motorlink/CompumotorUtil.h"
#include "ui/Events.h"
#include "uitesting/UiTest.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornrun/RunSession.h"
#include "vornruntesting/SessionSetUp.h"
#include "vornruntesting/RecordingRunWindow.h"
#include "vornruntesting/TimedAcquisition.h"

namespace vornrun::test {

// Answers the existence question by the experiment name shown; a kill of `failingKill` fails.
class DocumentsByName : public vorncore::testing::RecordingDocumentControl {
 public:
  long curDocExist() override {
    RecordingDocumentControl::curDocExist();
    auto it = verdicts.find(experiment);
    return it == verdicts.end() ? 0 : it->second;
  }
  void killAnExperiment(const std::string& database, const std::string& projectText,
                        const std::string& experimentText) override {
    RecordingDocumentControl::killAnExperiment(database, projectText, experimentText);
    if (experimentText == failingKill) throw std::runtime_error("The experiment is in use.");
  }

  std::map<std::string, long> verdicts;
  std::string failingKill;
};

// A viewer whose NewSpectrum makes the current spectrum, when it is given a maker.
class SpectrumViewer : public vorncore::testing::RecordingViewerControl {
 public:
  void NewSpectrum() override {
    RecordingViewerControl::NewSpectrum();
    if (makeSpectrum) spectrum = makeSpectrum();
  }
  double UpData(const std::vector<long>& buf, long start, long cnt) override {
    if (onUpData) onUpData(buf);
    if (keepsCounts && spectrum) {
      const std::vector<LONG> counts(buf.begin(), buf.end());
      COM_CHECK(spectrum->put_Data(com::Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach())));
    }
    return RecordingViewerControl::UpData(buf, start, cnt);
  }
  // With `keepsCounts`, the energies and counts go into the current spectrum as the viewer's do.
  using RecordingViewerControl::EvStep;
  using RecordingViewerControl::LowBE;
  void LowBE(const com::Variant& value) override {
    RecordingViewerControl::LowBE(value);
    if (keepsCounts && spectrum) COM_CHECK(spectrum->put_LowBe(value.toDouble()));
  }
  void EvStep(const com::Variant& value) override {
    RecordingViewerControl::EvStep(value);
    if (keepsCounts && spectrum) COM_CHECK(spectrum->put_DBe(value.toDouble()));
  }
  void saveCDocInPlace(bool appendOnly) override {
    RecordingViewerControl::saveCDocInPlace(appendOnly);
    if (onSave) onSave(appendOnly);
  }
  bool keepsCounts = false;
  std::function<void(const std::vector<long>& counts)> onUpData;
  std::function<void(bool appendOnly)> onSave;
  // The depth-profile header goes into the current spectrum, where the viewer keeps it.
  using RecordingViewerControl::cycle;
  using RecordingViewerControl::EtchTime;
  using RecordingViewerControl::GroupID;
  void GroupID(const com::Variant& value) override {
    RecordingViewerControl::GroupID(value);
    if (spectrum) COM_CHECK(spectrum->put_GroupID(value.toLong()));
  }
  void cycle(const com::Variant& value) override {
    RecordingViewerControl::cycle(value);
    if (spectrum) COM_CHECK(spectrum->put_Cycle(value.toLong()));
  }
  void EtchTime(const com::Variant& value) override {
    RecordingViewerControl::EtchTime(value);
    if (!spectrum) return;
    com::ComPtr<IPropertyList> properties;
    COM_CHECK(spectrum->get_Properties(properties.out()));
    if (FAILED(properties->Add(com::Bstr("EtchTime"), value)))
      COM_CHECK(properties->put_Item(com::Variant("EtchTime"), value));
  }
  // The current spectrum's point count, as the viewer's header gives it.
  com::Variant npts() const override {
    LONG points = 0;
    if (spectrum) spectrum->get_Npts(&points);
    return com::Variant(points);
  }
  // How often a call line was recorded.
  int count(const std::string& line) const {
    return static_cast<int>(std::count(calls().begin(), calls().end(), line));
  }
  std::function<com::ComPtr<ISpectrumDataset>()> makeSpectrum;
};

class RunTest : public controller::EngineTest {
 protected:
  RunTest() {
    ui::testing::application();
    startDriver();
    EXPECT_EQ(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY), S_OK);
    const auto path = machineRootPath() / "programdb.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb", path);
    databases.ProgramDb = dbEngine.OpenDatabase(path.string());
    databases.CurrentProjectDbPath = (machineRootPath() / "project.mdb").string();
    runSetUp.instrument().makeController = [] {
      return com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
    };
    runSetUp.instrument().makeMotors = [] {
      return com::createObject<ITarnexMotorControl>("TarnexMotorControlLib.TarnexMotorControl");
    };
    runSetUp.serveEvents() = [this] { step(); };
    runners.timed = &acquisitions;
    // The boards start with the ion gun's line active.
    com::ComPtr<IIonGun> gun;
    controllerObject()->GetIonGun(gun.out());
    gun->put_IsEtching(VARIANT_FALSE);
  }

  ~RunTest() override {
    session.routines().EtchTimer.setEnabled(false);
    auto& in = runSetUp.instrument();
    in.release();
    in.glb_Motors = nullptr;
    in.glb_IPMotors = nullptr;
    withClockRunning([] { controller::endSpectrometerController(); });
  }

  // One pass of a wait: 100 ms of the clock, the events that became due, then what the test
  // does at that moment.
  void step() {
    clock_.advance(100);
    ui::doEvents();
    const auto now = clock_.now();
    if (ionGunOn()) ionGunMs += 100;
    for (auto it = actions.begin(); it != actions.end() && it->first <= now;) {
      auto action = std::move(it->second);
      it = actions.erase(it);
      action();
    }
  }

  // What the test does `milliseconds` from now, while the run waits.
  void at(std::uint64_t milliseconds, std::function<void()> action) {
    actions.emplace(clock_.now() + milliseconds, std::move(action));
  }

  com::ComPtr<ISpectrometerController> controllerObject() {
    return com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
  }
  bool ionGunOn() {
    VARIANT_BOOL on = VARIANT_FALSE;
    controllerObject()->get_IonGunEtching(&on);
    return on;
  }

  // Raw steps of the R axis since it was made zero.
  double rawR() {
    auto motors = runSetUp.instrument().makeMotors();
    double position = 0;
    motors->put_MotorRMS(MMS_RAW);
    motors->get_R(&position);
    return position;
  }

  // A script "Run" of project "P" with rows of (funcType, ov1, ov2, ov3).
  void script(const std::string& name, std::initializer_list<std::array<const char*, 4>> rows) {
    auto& db = *databases.ProgramDb;
    auto heads = db.OpenRecordset("tblExperiment", dao::dbOpenDynaset);
    heads->AddNew();
    (*heads)["project name"].Value(com::Variant("P"));
    (*heads)["experiment name"].Value(com::Variant(name));
    (*heads)["islast"].Value(com::Variant(true));
    heads->Update();
    const long id = db.OpenRecordset("SELECT MAX(ID) AS last FROM tblExperiment", dao::dbOpenSnapshot)
                        ->Fields("last")
                        ->Value()
                        .toLong();
    auto list = db.OpenRecordset("tblExpList", dao::dbOpenDynaset);
    short sort = 0;
    for (const auto& row : rows) {
      list->AddNew();
      (*list)["experimentlink"].Value(com::Variant(id));
      (*list)["Sort"].Value(com::Variant(++sort));
      const char* fields[] = {"funcType", "ov1", "ov2", "ov3"};
      for (int i = 0; i < 4; ++i)
        if (row[i]) (*list)[fields[i]].Value(com::Variant(row[i]));
      list->Update();
    }
  }

  void runScript(const std::string& name, long first = 0, bool oneLine = false) {
    session.interpreter().RunScan(*databases.ProgramDb, "P", name, first, false, oneLine);
  }

  dao::DBEngine dbEngine;
  vorncore::ProgramDatabases databases;
  testing::RecordingRunWindow window;
  SpectrumViewer viewer;
  DocumentsByName document;
  vorncore::testing::RecordingScript scriptObject;
  // The timed stand-in, unless a test hands a row type or the position tables elsewhere.
  struct Runners : RowRunners {
    void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
                 const std::vector<std::string>& values) override {
      if (onAcquire) onAcquire(funcType);
      timed->acquire(funcType, row, captions, values);
    }
    bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                       const std::vector<std::string>& values) override {
      return onPositionTable ? onPositionTable(row, captions, values) : true;
    }
    RowRunners* timed = nullptr;
    std::function<void(const std::string&)> onAcquire;
    std::function<bool(dao::Recordset&, const std::vector<std::string>&, const std::vector<std::string>&)>
        onPositionTable;
  } runners;
  RunSession session{{window, viewer, document, scriptObject, databases}, runners};
  testing::SessionSetUp runSetUp{session};
  testing::TimedAcquisition acquisitions{runSetUp.state(), 2000};
  ui::ScriptedDialogs boxes;
  std::multimap<std::uint64_t, std::function<void()>> actions;
  long ionGunMs = 0;

  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
};

}  // namespace vornrun::test
