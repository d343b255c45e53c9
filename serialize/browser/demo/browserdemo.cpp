// The project pane made by ProgID in a host window, on a project database the serializer
// wrote under a temporary machine root: the sample data file imported with its raw units of
// C 1s and O 1s. "&Add Data" and "&Load Data" load the selected unit or spectrum, and the
// status line shows its name and how many spectra it holds.
// "--screenshot file.png" selects the first raw unit, loads it, saves the window and quits.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <random>

#include "com/Com.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "interfaces/Serdalon.h"
#include "schema/InstalledWorkgroup.h"
#include "ui/HostedControls.h"
#include "ui/QtDialogs.h"
#include "ui/SlotGuard.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::Variant;

// The temporary machine root: the libraries registered, the workgroup installed and the
// sample imported into demo.mdb.
std::filesystem::path prepareRoot() {
  const auto root = std::filesystem::temp_directory_path() / ("browserdemo-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("TARNEX_ROOT", root.c_str(), 1);
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
  std::filesystem::create_directories(fs::programFolder());
  std::random_device random;
  const auto ini = fs::programFolder() / "Veltrane.ini";
  std::ofstream(ini) << "[Workgroup]\nUserName=demo\nPassword=" << std::hex << random() << random() << "\n";
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  serialize::installWorkgroupFile();
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", root / "demo.mdb");
  return root;
}

void importSample(const std::string& file) {
  dao::DBEngine engine;
  auto db = engine.OpenDatabase(file);
  auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(SAMPLE_FILE), Variant(0)});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  Variant message("");
  callMethod(serializer.get(), "SaveZuziviImport",
             {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
  db->Close();
}

// Loads what the pane asks for and shows its name and spectrum count.
class LoadSink : public com::Object<com::Dual<__Gproject>> {
 public:
  explicit LoadSink(QStatusBar& status) : status_(status) {}
  HRESULT LoadRequested(IDispatch** req, BSTR* dbname, VARIANT_BOOL* replace) override {
    ui::runGuarded([&] { load(*req, std::string(com::view(*dbname)), *replace != VARIANT_FALSE); });
    return S_OK;
  }
  HRESULT SpectrumSelected(BSTR*, BSTR*, BSTR*, BSTR*, LONG*, BSTR*) override { return S_OK; }
  HRESULT SpectrumUnSelected(BSTR*, BSTR*, BSTR*, LONG*) override { return S_OK; }
  HRESULT UnSelectTempSpec() override { return S_OK; }

 private:
  void load(IDispatch* req, const std::string& dbname, bool replace) {
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(dbname);
    Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    com::ComPtr<IUnknown> kind;
    std::string name;
    Variant doc;
    if (SUCCEEDED(req->QueryInterface(_MdbRawDataUnit::iid, kind.outVoid()))) {
      name = getProperty(req, "Project").toString() + " / " + getProperty(req, "Experiment").toString();
      doc = callMethod(serializer.get(), "LoadRawUnit", {database, getProperty(req, "id"), Variant()});
    } else if (SUCCEEDED(req->QueryInterface(_MdbDatesetUnit::iid, kind.outVoid()))) {
      name = getProperty(req, "DocName").toString();
      doc = callMethod(serializer.get(), "LoadDataUnit", {database, getProperty(req, "id"), Variant()});
    } else {
      name = getProperty(req, "SpectrumName").toString();
      const bool reduced = getProperty(req, "ParentDataUnit").pdispVal != nullptr;
      doc = callMethod(serializer.get(), reduced ? "LoadDataUnit" : "LoadRawUnit",
                       {database, getProperty(req, "docId"), getProperty(req, "id")});
    }
    IDispatch* datasets = getProperty(doc.pdispVal, "Datasets").pdispVal;
    std::string names;
    for (long i = 1; i <= getProperty(datasets, "Count").toLong(); ++i)
      names +=
          (i > 1 ? ", " : "") + getProperty(getProperty(datasets, "Item", {Variant(i)}).pdispVal, "Name").toString();
    status_.showMessage(QString::fromStdString((replace ? "Loaded " : "Added ") + name + ": " +
                                               std::to_string(getProperty(datasets, "Count").toLong()) + " spectra (" +
                                               names + ")"));
    db->Close();
  }
  QStatusBar& status_;
};

class DemoWindow : public QMainWindow {
 public:
  DemoWindow(const std::string& database, std::string screenshot) : screenshot_(std::move(screenshot)) {
    setWindowTitle("browserdemo");
    host_ = new ui::ControlHost("Serdalon.Gproject", std::make_shared<ui::PropertyBag>(), this);
    setCentralWidget(host_);
    resize(520, 460);
    sink_ = com::make<LoadSink>(*statusBar());
    COM_CHECK(com::ComPtr<IDispatch>(host_->control())
                  .query<IConnectionPointContainer>()
                  ->FindConnectionPoint(DIID___Gproject, point_.out()));
    COM_CHECK(point_->Advise(static_cast<IDispatch*>(sink_.get()), &cookie_));
    Variant path(database);
    callMethod(host_->control(), "DispPath", {Variant::byRef(&path)});
    com::putProperty(host_->control(), "SetCurrentDatabase", Variant::byRef(&path));
    statusBar()->showMessage("Select a unit or a spectrum, then Add Data or Load Data");
    if (!screenshot_.empty()) QTimer::singleShot(300, this, ui::guarded([this] { loadFirstUnitAndSave(); }));
  }
  ~DemoWindow() override { point_->Unadvise(cookie_); }

 private:
  void loadFirstUnitAndSave() {
    auto* tree = host_->controlWindow()->findChild<QTreeWidget*>();
    tree->expandAll();
    auto found = tree->findItems("Raw Data", Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
      tree->setCurrentItem(found.first());
      emit tree->itemClicked(found.first(), 0);
    }
    for (auto* button : host_->controlWindow()->findChildren<QPushButton*>())
      if (button->text() == "&Load Data") button->click();
    grab().save(QString::fromStdString(screenshot_));
    close();
  }

  std::string screenshot_;
  ui::ControlHost* host_;
  com::ComPtr<LoadSink> sink_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  const auto root = prepareRoot();
  ui::QtDialogs dialogs;
  int result = 0;
  try {
    const std::string database = (root / "demo.mdb").string();
    importSample(database);
    DemoWindow window(database, screenshot);
    window.show();
    result = app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    result = 1;
  }
  std::filesystem::remove_all(root);
  return result;
}
