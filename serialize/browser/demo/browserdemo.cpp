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

#include "com/Com.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "fs/TempMachineRoot.h"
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
// sample's database demo.mdb made from the template.
void prepareRoot(const std::filesystem::path& root) {
  // The demo later makes its objects by ProgID, so both libraries are registered before anything
  // else runs.
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
  serialize::installDemoWorkgroup();
  // Without copy options copy_file throws when the target is already there, so this can run only
  // once on a given root.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", root / "demo.mdb");
}

// Has the reduction engine turn the sample file into a document and the serializer write that
// document into the database. The file must already exist, as it is opened and not created.
void importSample(const std::string& file) {
  dao::DBEngine engine;
  auto db = engine.OpenDatabase(file);
  auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(SAMPLE_FILE), Variant(0)});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  // Goes to the serializer by reference, so it has to be a variable that outlives the call. What
  // comes back in it is not looked at.
  Variant message("");
  callMethod(serializer.get(), "SaveZuziviImport",
             {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
  db->Close();
}

// Loads what the pane asks for and shows its name and spectrum count.
class LoadSink : public com::Object<com::Dual<__Gproject>> {
 public:
  explicit LoadSink(QStatusBar& status) : status_(status) {}
  // Does the load inside ui::runGuarded and then answers S_OK. A VARIANT_BOOL holds -1 for true,
  // so replace is compared with VARIANT_FALSE and not with 1.
  HRESULT LoadRequested(IDispatch** req, BSTR* dbname, VARIANT_BOOL* replace) override {
    ui::runGuarded([&] { load(*req, std::string(com::view(*dbname)), *replace != VARIANT_FALSE); });
    return S_OK;
  }
  HRESULT SpectrumSelected(BSTR*, BSTR*, BSTR*, BSTR*, LONG*, BSTR*) override { return S_OK; }
  HRESULT SpectrumUnSelected(BSTR*, BSTR*, BSTR*, LONG*) override { return S_OK; }
  HRESULT UnSelectTempSpec() override { return S_OK; }

 private:
  // Opens the database on a connection of its own, finds out what kind of object was asked for,
  // has the serializer load it and puts a summary on the status line.
  void load(IDispatch* req, const std::string& dbname, bool replace) {
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(dbname);
    Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    // Only receives the answer to the interface tests below; the properties themselves are read by
    // name from req.
    com::ComPtr<IUnknown> kind;
    std::string name;
    Variant doc;
    // The object's kind is found by asking for interfaces: raw unit first, then document unit, and
    // what supports neither is taken for a spectrum. For the two units the last argument stays
    // empty, while a spectrum passes its own id there.
    if (SUCCEEDED(req->QueryInterface(_MdbRawDataUnit::iid, kind.outVoid()))) {
      name = getProperty(req, "Project").toString() + " / " + getProperty(req, "Experiment").toString();
      doc = callMethod(serializer.get(), "LoadRawUnit", {database, getProperty(req, "id"), Variant()});
    } else if (SUCCEEDED(req->QueryInterface(_MdbDatesetUnit::iid, kind.outVoid()))) {
      name = getProperty(req, "DocName").toString();
      doc = callMethod(serializer.get(), "LoadDataUnit", {database, getProperty(req, "id"), Variant()});
    } else {
      name = getProperty(req, "SpectrumName").toString();
      // A spectrum hangs under a document unit or a raw unit, and the load call must match. A
      // parent data unit that is not null selects LoadDataUnit; docId then names the unit and id
      // the spectrum in it.
      const bool reduced = getProperty(req, "ParentDataUnit").pdispVal != nullptr;
      doc = callMethod(serializer.get(), reduced ? "LoadDataUnit" : "LoadRawUnit",
                       {database, getProperty(req, "docId"), getProperty(req, "id")});
    }
    IDispatch* datasets = getProperty(doc.pdispVal, "Datasets").pdispVal;
    std::string names;
    for (long i = 1; i <= getProperty(datasets, "Count").toLong(); ++i)
      names +=
          (i > 1 ? ", " : "") + getProperty(getProperty(datasets, "Item", {Variant(i)}).pdispVal, "Name").toString();
    // Example: adding unit "P / E" with the spectra C 1s and O 1s shows "Added P / E: 2 spectra (C
    // 1s, O 1s)".
    status_.showMessage(QString::fromStdString((replace ? "Loaded " : "Added ") + name + ": " +
                                               std::to_string(getProperty(datasets, "Count").toLong()) + " spectra (" +
                                               names + ")"));
    db->Close();
  }
  QStatusBar& status_;
};

// Hosts the pane, listens to its events through a LoadSink and gives it the database. With a
// screenshot path it also operates itself once and closes.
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
    // DispPath only fills the pane's path box. The database is opened by SetCurrentDatabase, which
    // also fills the tree, so both calls are needed.
    callMethod(host_->control(), "DispPath", {Variant::byRef(&path)});
    com::putProperty(host_->control(), "SetCurrentDatabase", Variant::byRef(&path));
    statusBar()->showMessage("Select a unit or a spectrum, then Add Data or Load Data");
    // The timer can fire only once app.exec() runs, which is after show(), so the window is
    // visible when it is grabbed and close() has an event loop to end.
    if (!screenshot_.empty()) QTimer::singleShot(300, this, ui::guarded([this] { loadFirstUnitAndSave(); }));
  }
  // The sink refers to the status bar, so it is disconnected here, while the base class still has
  // its child widgets.
  ~DemoWindow() override { point_->Unadvise(cookie_); }

 private:
  void loadFirstUnitAndSave() {
    auto* tree = host_->controlWindow()->findChild<QTreeWidget*>();
    tree->expandAll();
    auto found = tree->findItems("Raw Data", Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
      // Setting the current item does not emit itemClicked, and the browser acts on that signal
      // alone. Without the emit the load buttons would stay disabled, and click() on a disabled
      // button does nothing.
      tree->setCurrentItem(found.first());
      emit tree->itemClicked(found.first(), 0);
    }
    // The text includes the ampersand that marks the shortcut key. click() runs its handlers
    // before it returns, so the status line is set before the window is grabbed.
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
  // Stops one short of the end so that argv[i + 1] exists: a trailing "--screenshot" without a
  // file is ignored, and of several the last one counts.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  // Declared outside the try block so that it outlives the window and the database the window
  // holds open.
  const fs::TempMachineRoot root;
  ui::QtDialogs dialogs;
  int result = 0;
  try {
    prepareRoot(root.path());
    const std::string database = (root.path() / "demo.mdb").string();
    importSample(database);
    DemoWindow window(database, screenshot);
    window.show();
    result = app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    result = 1;
  }
  return result;
}
