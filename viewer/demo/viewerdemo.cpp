// The viewer control made by ProgID in a host window, under a temporary machine root: a
// survey, C 1s and O 1s are acquired live from the simulated instrument through the
// spectrometer controller, their counts polled and pushed into the viewer as the run engine
// does, each saved in place into a project database; the tracker's read-out shows in the
// status line. When all three are in, the C 1s is fitted and shown with its background and
// envelope, a label at its peak and a marked area with its Shirley background. Then a depth
// profile of three cycles over C 1s and O 1s is acquired (one group, cycle and etch time set
// as the run engine sets them), an area measured on each, and the depth chart and the
// Depth Profile Viewer show it. Last the viewer returns to the C 1s in area mode: a range is
// dragged along its curve and measured by the element list beside the chart, which lists the
// lines of the new area. Below the viewer the composition table shows the current spectrum's
// areas and peaks, and the document control lists the document's spectra, the depth profile
// as its group.
// "--screenshot file.png" saves the screen (the window alone where there is no screen) when
// the area is measured, and quits.
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "testing/TempMachineRoot.h"
#include "acqdrvtesting/FreshParameters.h"
#include "controllercore/CoefficientRegistry.h"
#include "controllercore/ConfigurationReader.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "com/Com.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "fs/MachineRoot.h"
#include "enginetesting/SimulatedDriver.h"
#include "interfaces/TarnexController.h"
#include "kernel/QtMessagePump.h"
#include "interfaces/VornViewer.h"
#include "registry/Key.h"
#include "ui/HostedControls.h"
#include "ui/PopupMenu.h"
#include "ui/QtDialogs.h"
#include "ui/Twips.h"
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
  double width;
  double step;
};

// The C 1s window where the simulated instrument's fresh calibration shows the line.
constexpr Region kRegions[] = {
    {"Survey", "Survey", 0, 1100, 2}, {"C1s", "HiRes", 308, 20, 0.2}, {"O1s", "HiRes", 522, 20, 0.2}};
constexpr int kPollMs = 200;
constexpr short kCycles = 3;
// How long the depth profile is shown before the area mode.
constexpr int kDepthShownMs = 1500;
constexpr double kEtchSeconds = 90;
constexpr LONG kResolution = 2;
constexpr LONG kDwellMs = 10;

com::ComPtr<IDispatch> objectOf(IDispatch* owner, const char* member) {
  return com::ComPtr<IDispatch>(callMethod(owner, member).pdispVal);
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
void prepareRoot() {
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY, VIEWER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  serialize::installProgramDatabases(TARNEX_DATABASES);
  serialize::installDemoWorkgroup();
  // A fresh installation's instrument settings, the detector's defaults stored (the warning
  // of their absence goes to the log before the window's dialogs exist).
  acqdrv_test::writeFreshParameters();
  controller::InitializeFromRegistry(true);
  controller::SaveDetectorCoefficients();
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
      .writeString("ReferenceEnergy", "1253.6");
  std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", fs::programFolder() / "demo.mdb");
}

class DemoWindow : public QMainWindow {
 public:
  explicit DemoWindow(std::string screenshot) : screenshot_(std::move(screenshot)) {
    setWindowTitle("Tarnex viewer");
    resize(1000, 900);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The document control first: the viewer links itself to it when it loads.
    docHost_ = new ui::ControlHost("VornViewer.DocCtl", std::make_shared<ui::PropertyBag>(), central);
    tableHost_ = new ui::ControlHost("VornViewer.Comptbl", std::make_shared<ui::PropertyBag>(), central);
    putProperty(tableHost_->control(), "programdb",
                Variant(static_cast<IDispatch*>(dao::automationOf(dao::DBEngine::instance().OpenDatabase(
                                                                      (fs::programFolder() / "programdb.mdb").string()))
                                                    .get())));
    host_ = new ui::ControlHost("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), central);
    layout->addWidget(host_, 3);
    layout->addWidget(tableHost_, 2);
    layout->addWidget(docHost_, 2);
    setCentralWidget(central);
    sink_ = com::make<TrackSink>(*statusBar());
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(com::ComPtr<IDispatch>(viewer()).query<IConnectionPointContainer>()->FindConnectionPoint(DIID___ViewCtl,
                                                                                                       point.out()));
    DWORD cookie = 0;
    COM_CHECK(point->Advise(static_cast<__ViewCtl*>(sink_.get()), &cookie));
    putProperty(viewer(), "docPrefix", Variant("RAW"));
    const std::string database = (fs::programFolder() / "demo.mdb").string();
    callMethod(viewer(), "NewDocObj", {Variant(database), Variant("Demo"), Variant("Sample 1"), Variant("")});
    putProperty(objectOf(spectrometer_.get(), "GetDetector").get(), "DwellTime", Variant(kDwellMs));
    connect(&timer_, &QTimer::timeout, this, [this] { ui::runGuarded([this] { step(); }); });
    timer_.start(kPollMs);
  }

 private:
  IDispatch* viewer() const { return host_->control(); }

  LONG points(const Region& region) const { return static_cast<LONG>(region.width / region.step + 0.5) + 1; }

  // The acquisitions in order: the three regions, then the depth profile's cycles.
  struct Run {
    const Region* region;
    short cycle = 1;
    bool depth = false;
  };
  static std::vector<Run> plannedRuns() {
    std::vector<Run> runs;
    for (const Region& region : kRegions) runs.push_back({&region});
    for (short cycle = 1; cycle <= kCycles; ++cycle)
      for (const Region* region : {&kRegions[1], &kRegions[2]}) runs.push_back({region, cycle, true});
    return runs;
  }

  // The header as the run engine writes it, a first save, then the controller's scan.
  void startRegion(const Run& run) {
    const Region& region = *run.region;
    // The depth-profile run asks for its group once, before its first spectrum.
    if (run.depth && group_ == 0) group_ = callMethod(viewer(), "GetNextGrpNum", {Variant(short{1})}).toLong();
    if (getProperty(viewer(), "CSpectrum").pdispVal) putProperty(viewer(), "ScanVisible", Variant(false));
    putProperty(viewer(), "IsScanning", Variant(true));
    callMethod(viewer(), "NewSpectrum");
    auto spectrum = getProperty(viewer(), "CSpectrum");
    putProperty(spectrum.pdispVal, "Data",
                Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(points(region), 0)).Detach()));
    putProperty(viewer(), "project", Variant("Demo"));
    putProperty(viewer(), "experiment", Variant("Sample 1"));
    putProperty(viewer(), "comment", Variant("None Entered"));
    putProperty(viewer(), "LowBE", Variant(region.low));
    putProperty(viewer(), "WindowWidth", Variant(region.width));
    putProperty(viewer(), "Resolution", Variant(kResolution + 1));
    putProperty(viewer(), "cycle", Variant(run.cycle));
    if (run.depth) {
      putProperty(viewer(), "GroupID", Variant(group_));
      Variant etch((run.cycle - 1) * kEtchSeconds / 86400.0);
      etch.vt = VT_DATE;
      putProperty(viewer(), "EtchTime", etch);
    }
    putProperty(viewer(), "RegName", Variant(region.name));
    putProperty(viewer(), "Method", Variant(region.method));
    putProperty(viewer(), "Spectrum", Variant(region.name));
    putProperty(viewer(), "EvStep", Variant(region.step));
    putProperty(viewer(), "IsScanned", Variant(true));
    putProperty(viewer(), "IsTemp", Variant(false));
    callMethod(viewer(), "SaveCDocINPlace", {Variant(true)});
    liveBuffer_ = Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(points(region), 0)).Detach());
    callMethod(spectrometer_.get(), "BeginScannedAccumulation",
               {Variant(0), Variant(1), Variant(points(region)), Variant(region.low), Variant(region.width),
                Variant(kResolution)});
    running_ = true;
  }

  // One poll: the points accumulated since the last one go to the viewer.
  void step() {
    const Run& run = runs_[regionIndex_];
    const Region& region = *run.region;
    if (!running_) startRegion(run);
    const bool idle = getProperty(spectrometer_.get(), "AcquisitionMode").toLong() == AcqModeNone;
    Variant returned(0), begin(0);
    callMethod(
        spectrometer_.get(), "AdviseNewData",
        {Variant(points(region)), Variant::byRef(&liveBuffer_), Variant::byRef(&returned), Variant::byRef(&begin)});
    putProperty(viewer(), "MarkerLine", getProperty(viewer(), "LowBE"));
    if (returned.toLong() > 0)
      callMethod(viewer(), "UpData", {Variant::byRef(&liveBuffer_), Variant::byRef(&begin), Variant::byRef(&returned)});
    if (!idle || returned.toLong() > 0) return;
    callMethod(viewer(), "SaveCDocINPlace", {Variant(true)});
    putProperty(viewer(), "IsScanning", Variant(false));
    running_ = false;
    if (run.depth) measureArea(region);
    if (++regionIndex_ == std::size(kRegions)) {
      showCarbon();
      statusBar()->showMessage("Survey, C 1s and O 1s acquired and saved in place; C 1s fitted; depth profile next");
    }
    if (regionIndex_ < runs_.size()) return;
    timer_.stop();
    showDepthProfile();
    statusBar()->showMessage("Depth profile of C 1s and O 1s over three cycles; the area mode next");
    QTimer::singleShot(kDepthShownMs, this, [this] { ui::runGuarded([this] { showAreaMode(); }); });
  }

  // The C 1s in area mode: the operator's drag along its curve and the element list's Measure.
  void showAreaMode() {
    // The Depth Profile Viewer has had its turn; the element list stands beside the chart now.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == "Depth Profile Viewer") window->close();
    callMethod(viewer(), "ShowChart", {Variant(short{0})});
    const com::ComPtr<IDispatch> carbon = carbon_;
    putProperty(viewer(), "ScanVisible", Variant(false));
    putProperty(viewer(), "CSpectrum", Variant(carbon.get()));
    putProperty(viewer(), "ScanVisible", Variant(true));
    // The element list stands beside the window.
    putProperty(viewer(), "Docleft", Variant(static_cast<short>(ui::pixelsToTwips(frameGeometry().right() + 10))));
    putProperty(viewer(), "Doctop", Variant(static_cast<short>(ui::pixelsToTwips(frameGeometry().top()))));
    const Variant bar = getProperty(viewer(), "MDocBar");
    const Variant band = getProperty(bar.pdispVal, "Bands", {Variant("mnuGBand")});
    callMethod(viewer(), "ActiveBar1_Click", {getProperty(band.pdispVal, "Tools", {Variant("mnuArea")})});
    auto* chart = host_->findChild<QWidget*>("graph1");
    auto curve = com::ComPtr<IDispatch>(getProperty(objectOf(carbon.get(), "ObjectRef").get(), "lseries").pdispVal);
    const auto onCurve = [&](double energy) {
      const long count = getProperty(curve.get(), "Count").toLong();
      long nearest = 0;
      for (long i = 1; i < count; ++i)
        if (std::abs(getProperty(curve.get(), "XValue", {Variant(i)}).toDouble() - energy) <
            std::abs(getProperty(curve.get(), "XValue", {Variant(nearest)}).toDouble() - energy))
          nearest = i;
      const double x = getProperty(curve.get(), "XValue", {Variant(nearest)}).toDouble();
      const double y = getProperty(curve.get(), "YValue", {Variant(nearest)}).toDouble();
      return QPointF(callMethod(curve.get(), "CalcXPos", {Variant(x)}).toLong(),
                     callMethod(curve.get(), "CalcYPos", {Variant(y)}).toLong());
    };
    const QPointF from = onCurve(kRegions[1].low + 16), to = onCurve(kRegions[1].low + 11.3);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, chart->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(chart, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == "Element List")
        if (auto* measure = window->findChild<QPushButton*>("MeasureBtn")) measure->click();
    statusBar()->showMessage("C 1s in area mode: a range dragged along the curve, measured by the element list");
    if (screenshot_.empty()) return;
    QTimer::singleShot(kDepthShownMs, this, [this] {
      QPixmap shot = screen()->grabWindow(0);
      if (shot.isNull()) shot = grab();
      shot.save(QString::fromStdString(screenshot_));
      QApplication::quit();
    });
  }

  // The C 1s made current and fitted over its window as the peak mode does it, labelled at
  // its peak, with a marked area over the line beside it.
  void showCarbon() {
    Variant number(short{2});
    auto carbon = com::ComPtr<IDispatch>(callMethod(viewer(), "GetSpectrum", {Variant::byRef(&number)}).pdispVal);
    carbon_ = carbon;
    putProperty(viewer(), "ScanVisible", Variant(false));
    putProperty(viewer(), "CSpectrum", Variant(carbon.get()));
    putProperty(viewer(), "ScanVisible", Variant(true));
    const LONG last = points(kRegions[1]) - 1;
    auto peak = callMethod(carbon.get(), "AddAreaPeak", {last - 5, last - 5, LONG{5}, LONG{1}, LONG{2}, false});
    IDispatch* group = objectOf(peak.pdispVal, "Parent").detach();
    VARIANT slot;
    slot.vt = VT_BYREF | VT_DISPATCH;
    slot.ppdispVal = &group;
    callMethod(carbon.get(), "PeakFitNonInteractive",
               {last - 5, LONG{5}, LONG{5}, LONG{1}, LONG{2}, false, Variant(slot)});
    const auto fitted = com::ComPtr<IDispatch>::attach(group);
    callMethod(viewer(), "AddBGExt", {Variant(fitted.get())});
    auto fittedPeak =
        com::ComPtr<IDispatch>(getProperty(objectOf(fitted.get(), "Peaks").get(), "Item", {Variant(1L)}).pdispVal);
    callMethod(viewer(), "AddPKExt", {Variant(fittedPeak.get())});
    callMethod(objectOf(carbon.get(), "ObjectRef").get(), "DataUpdate");
    const double be = getProperty(fittedPeak.get(), "Be").toDouble();
    auto label = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(label.get(), "BeCoord", Variant(be));
    putProperty(label.get(), "YCoord", Variant(getProperty(fitted.get(), "Maximum").toLong()));
    putProperty(label.get(), "XOffset", Variant(be + 3));
    putProperty(label.get(), "YOffset", Variant(getProperty(fitted.get(), "Maximum").toLong() * 11 / 10));
    putProperty(label.get(), "FontName", Variant("Arial"));
    putProperty(label.get(), "FontSize", Variant(9L));
    putProperty(label.get(), "Angle", Variant(90L));
    putProperty(label.get(), "Visible", Variant(true));
    callMethod(objectOf(fittedPeak.get(), "Annotations").get(), "Add", {Variant(label.get())});
    callMethod(viewer(), "Tovi_addAnnotExt", {Variant(label.get()), Variant(fittedPeak.get()), Variant(carbon.get())});
    area_ = com::createObject<IDispatch>("VornViewer.Dlink");
    putProperty(area_.get(), "GSControl", getProperty(viewer(), "miGSControl"));
    putProperty(area_.get(), "cdoc", Variant(viewer()));
    putProperty(area_.get(), "bgtype", Variant(short{2}));
    for (double end : {kRegions[1].low + 16, kRegions[1].low + 11.3}) {
      Variant x(end), y(0.0);
      callMethod(area_.get(), "NewX", {Variant::byRef(&x), Variant::byRef(&y)});
    }
    putProperty(area_.get(), "Visible", Variant(true));
    callMethod(getProperty(viewer(), "miGSControl").pdispVal, "Repaint");
    showInTable();
  }

  // The area of the line in the current spectrum's window, as the area mode measures it.
  void measureArea(const Region& region) {
    auto spectrum = getProperty(viewer(), "CSpectrum");
    const LONG last = points(region) - 1;
    auto peak = callMethod(spectrum.pdispVal, "AddAreaPeak", {last - 5, last - 5, LONG{5}, LONG{1}, LONG{1}, false});
    callMethod(viewer(), "AddBGExt", {Variant(objectOf(peak.pdispVal, "Parent").get())});
    showInTable();
  }

  // The composition table rebuilt from the viewer's current spectrum, as after the area mode.
  void showInTable() {
    Variant doc = getProperty(viewer(), "cdoc"), spectrum = getProperty(viewer(), "CSpectrum"),
            cycle = getProperty(viewer(), "ccycle");
    callMethod(tableHost_->control(), "CDoc_SpectumListChanged",
               {Variant::byRef(&doc), Variant::byRef(&spectrum), Variant::byRef(&cycle)});
  }

  // The depth chart of the group with C 1s current, and the Depth Profile Viewer over it.
  void showDepthProfile() {
    // The document control lists the document once nothing is acquired.
    callMethod(viewer(), "UpdateDocList");
    putProperty(viewer(), "ccycle", Variant(kCycles));
    putProperty(viewer(), "CGrpID", Variant(group_));
    putProperty(viewer(), "CElement", Variant(kRegions[1].name));
    callMethod(viewer(), "DPList", {Variant(true)});
    callMethod(viewer(), "ShowChart", {Variant(short{1})});
    if (auto* menu = host_->findChild<ui::PopupMenu*>("DPPop")) menu->item(0)->trigger();
  }

  std::string screenshot_;
  const std::vector<Run> runs_ = plannedRuns();
  LONG group_ = 0;
  com::ComPtr<IDispatch> area_;
  com::ComPtr<IDispatch> carbon_;
  ui::ControlHost* docHost_;
  ui::ControlHost* tableHost_;
  ui::ControlHost* host_;
  com::ComPtr<TrackSink> sink_;
  com::ComPtr<IDispatch> spectrometer_ = com::createObject<IDispatch>("TarnexController.SpectrometerController");
  Variant liveBuffer_;
  QTimer timer_;
  std::size_t regionIndex_ = 0;
  bool running_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  testing::TempMachineRoot root;
  prepareRoot();
  ui::QtDialogs dialogs;
  int result = 0;
  {
    kernel::QtMessagePump messages;  // the controller's completion arrives as a message
    controller::SimulatedDriver driver;
    DemoWindow window(screenshot);
    window.show();
    result = app.exec();
  }
  return result;
}
