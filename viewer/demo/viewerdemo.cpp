// The viewer control made by ProgID in a host window, under a temporary machine root: a
// survey, C 1s and O 1s are acquired live (counts pushed block by block as the run engine
// pushes them), each saved in place into a project database; the tracker's read-out shows
// in the status line.
// "--screenshot file.png" saves the window when the last region is complete and quits.
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "com/Com.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "interfaces/VornViewer.h"
#include "ui/HostedControls.h"
#include "ui/QtDialogs.h"
#include "ui/SlotGuard.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

struct Region {
  const char* name;
  const char* method;
  double low;
  double step;
  LONG points;
};

constexpr Region kRegions[] = {
    {"Survey", "Survey", 0, 1, 1100}, {"C1s", "HiRes", 276, 0.1, 200}, {"O1s", "HiRes", 522, 0.1, 200}};
constexpr LONG kBlock = 50;

// Counts of a simulated sample: carbon, oxygen and a little silicon on a sloping background.
LONG simulated(double energy) {
  auto peak = [&](double centre, double height, double width) {
    return height * std::exp(-std::pow((energy - centre) / width, 2));
  };
  return static_cast<LONG>(800 + energy * 2 + peak(284.8, 9000, 1.2) + peak(531.5, 14000, 1.4) + peak(99.5, 3000, 1.0) +
                           peak(978, 5000, 4));
}

class TrackSink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  explicit TrackSink(QStatusBar& status) : status_(status) {}
  HRESULT STrack(double energy, double counts, VARIANT_BOOL) override {
    status_.showMessage(QString("BE %1 eV   counts %2").arg(energy, 0, 'f', 2).arg(counts, 0, 'f', 0));
    return S_OK;
  }

 private:
  QStatusBar& status_;
};

// The temporary machine root: the libraries registered, the databases and the workgroup installed.
std::filesystem::path prepareRoot() {
  const auto root = std::filesystem::temp_directory_path() / ("viewerdemo-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("TARNEX_ROOT", root.c_str(), 1);
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY, VIEWER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  serialize::installProgramDatabases(TARNEX_DATABASES);
  std::random_device random;
  const auto ini = fs::programFolder() / "Veltrane.ini";
  std::ofstream(ini) << "[Workgroup]\nUserName=demo\nPassword=" << std::hex << random() << random() << "\n";
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  serialize::installWorkgroupFile();
  std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", fs::programFolder() / "demo.mdb");
  return root;
}

class DemoWindow : public QMainWindow {
 public:
  explicit DemoWindow(std::string screenshot) : screenshot_(std::move(screenshot)) {
    setWindowTitle("Tarnex viewer");
    resize(1000, 700);
    host_ = new ui::ControlHost("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), this);
    setCentralWidget(host_);
    sink_ = com::make<TrackSink>(*statusBar());
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(com::ComPtr<IDispatch>(viewer()).query<IConnectionPointContainer>()->FindConnectionPoint(DIID___ViewCtl,
                                                                                                       point.out()));
    DWORD cookie = 0;
    COM_CHECK(point->Advise(static_cast<__ViewCtl*>(sink_.get()), &cookie));
    putProperty(viewer(), "docPrefix", Variant("RAW"));
    const std::string database = (fs::programFolder() / "demo.mdb").string();
    callMethod(viewer(), "NewDocObj", {Variant(database), Variant("Demo"), Variant("Sample 1"), Variant("")});
    connect(&timer_, &QTimer::timeout, this, [this] { ui::runGuarded([this] { step(); }); });
    timer_.start(20);
  }

 private:
  IDispatch* viewer() const { return host_->control(); }

  void startRegion(const Region& region) {
    if (getProperty(viewer(), "CSpectrum").pdispVal) putProperty(viewer(), "ScanVisible", Variant(false));
    putProperty(viewer(), "IsScanning", Variant(true));
    callMethod(viewer(), "NewSpectrum");
    auto spectrum = getProperty(viewer(), "CSpectrum");
    putProperty(spectrum.pdispVal, "Data",
                Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(region.points, 0)).Detach()));
    putProperty(viewer(), "project", Variant("Demo"));
    putProperty(viewer(), "experiment", Variant("Sample 1"));
    putProperty(viewer(), "comment", Variant("None Entered"));
    putProperty(viewer(), "LowBE", Variant(region.low));
    putProperty(viewer(), "cycle", Variant(short{1}));
    putProperty(viewer(), "RegName", Variant(region.name));
    putProperty(viewer(), "Method", Variant(region.method));
    putProperty(viewer(), "Spectrum", Variant(region.name));
    callMethod(viewer(), "SaveCDocINPlace", {Variant(true)});
    putProperty(viewer(), "EvStep", Variant(region.step));
    putProperty(viewer(), "IsScanned", Variant(true));
    putProperty(viewer(), "IsTemp", Variant(false));
    next_ = 0;
  }

  void step() {
    const Region& region = kRegions[regionIndex_];
    if (next_ < 0) startRegion(region);
    std::vector<LONG> block;
    for (LONG i = next_; i < std::min(next_ + kBlock, region.points); ++i)
      block.push_back(simulated(region.low + (region.points - 1 - i) * region.step));
    Variant counts = Variant::fromArray(com::SafeArray::of(VT_I4, block).Detach()), start(next_),
            count(static_cast<LONG>(block.size()));
    callMethod(viewer(), "UpData", {Variant::byRef(&counts), Variant::byRef(&start), Variant::byRef(&count)});
    putProperty(viewer(), "MarkerLine", Variant(region.low + (region.points - next_) * region.step));
    next_ += kBlock;
    if (next_ < region.points) return;
    callMethod(viewer(), "SaveCDocINPlace", {Variant(true)});
    putProperty(viewer(), "IsScanning", Variant(false));
    next_ = -1;
    if (++regionIndex_ < std::size(kRegions)) return;
    timer_.stop();
    statusBar()->showMessage("Survey, C 1s and O 1s acquired and saved in place");
    if (!screenshot_.empty()) {
      grab().save(QString::fromStdString(screenshot_));
      QApplication::quit();
    }
  }

  std::string screenshot_;
  ui::ControlHost* host_;
  com::ComPtr<TrackSink> sink_;
  QTimer timer_;
  std::size_t regionIndex_ = 0;
  LONG next_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  const auto root = prepareRoot();
  int result = 0;
  {
    DemoWindow window(screenshot);
    window.show();
    result = app.exec();
  }
  std::filesystem::remove_all(root);
  return result;
}
