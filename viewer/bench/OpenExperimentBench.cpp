// The document control as the programs have it: made by ProgID in a host window beside a viewer
// that it is linked to, and asked by name, with by-reference arguments, to load one experiment
// of a project database of 10, 1,000 or 5,000 experiments (each a raw unit of three 1,000-point
// spectra and a fitted analysis of them). Timed: its own open of the file, the index of that
// experiment, the load of its raw unit into the viewer, the close, and Qt's events after it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Installation.h"
#include "com/Com.h"
#include "com/Module.h"
#include "serializetesting/ExperimentsDatabase.h"
#include "testing/TempMachineRoot.h"
#include "ui/HostedControls.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::Variant;

// The two controls in one shown window, the document control first, as the programs place them.
class HostedDocumentControl {
 public:
  HostedDocumentControl() {
    viewer::bench::install();
    com::registerServerLibrary(SERIALIZE_LIBRARY);
    auto* layout = new QVBoxLayout(&window_);
    documents_ = new ui::ControlHost("VornViewer.DocCtl", std::make_shared<ui::PropertyBag>(), &window_);
    viewer_ = new ui::ControlHost("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), &window_);
    layout->addWidget(viewer_, 2);
    layout->addWidget(documents_, 1);
    com::invokeByName(documents(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(viewer())});
    window_.resize(1000, 900);
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) throw std::runtime_error("the host window is not shown");
  }

  std::filesystem::path file() const { return root_.path() / "bench.mdb"; }
  IDispatch* documents() const { return documents_->control(); }
  IDispatch* viewer() const { return viewer_->control(); }

  // loadDoc as Vorncap calls it.
  bool loadDoc(const std::string& path, const std::string& project, const std::string& experiment) const {
    Variant db(path), p(project), e(experiment), description("");
    return callMethod(documents(), "loadDoc",
                      {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&description)})
        .toBool();
  }

 private:
  testing::TempMachineRoot root_;
  QWidget window_;
  ui::ControlHost* documents_ = nullptr;
  ui::ControlHost* viewer_ = nullptr;
};

void LoadDocOneExperimentOfMany(benchmark::State& state) {
  const HostedDocumentControl hosted;
  const std::filesystem::path file = hosted.file();
  std::string experiment;
  {
    const serialize::test::ExperimentsDatabase built(file, static_cast<int>(state.range(0)), 3, 1000);
    experiment = built.experiment;
  }
  for (auto _ : state) {
    if (!hosted.loadDoc(file.string(), "Steel", experiment)) state.SkipWithError("loadDoc answered False");
    QApplication::processEvents();
  }
  const long shown =
      getProperty(getProperty(getProperty(hosted.viewer(), "cdoc").pdispVal, "Datasets").pdispVal, "Count").toLong();
  if (getProperty(hosted.documents(), "Expname").toString() != experiment || shown != 3)
    state.SkipWithError("the viewer does not show the experiment's three spectra");
  state.SetLabel("goal: the same at every size");
}
BENCHMARK(LoadDocOneExperimentOfMany)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
