/*
 * Serves a COM class whose run call opens the print layout designer as a modal window. A call goes
 * from run to RunDesigner, which checks both arguments and the application before it hands the
 * objects to the designer; COM errors come back to run, which gives them their final text.
 * FindChart stands beside this path and looks up a viewer's chart by member names.
 */
#include "layoutor/PrintHook.h"

#include <QApplication>

#include "LayoutorForms.h"
#include "com/Module.h"
#include "layoutor/ByName.h"

namespace layoutor {

namespace {

constexpr const char* kNoChart = "Print Hook failed to get Chart reference";

// An ActiveChart member wins. Without it ChartShowing picks the member to read, and true is
// assumed when that name is unknown or its value cannot be read as a boolean, so miGSControl is
// the default.
com::Variant chartValue(IDispatch* viewer) {
  if (std::optional<com::Variant> chart = ReadIfKnown(viewer, "ActiveChart")) return *chart;
  bool showing = true;
  if (const std::optional<DISPID> id = IdOfName(viewer, "ChartShowing")) {
    try {
      showing = Converted(ReadById(viewer, *id), VT_BOOL).boolVal != VARIANT_FALSE;
    } catch (const com::ComError&) {}
  }
  std::optional<com::Variant> chart = ReadIfKnown(viewer, showing ? "miGSControl" : "miDepthChart");
  if (!chart) com::fail(kNoChart);
  return *chart;
}

com::ComPtr<IDispatch> queryDispatch(IDispatch* given) {
  com::ComPtr<IDispatch> dispatch;
  COM_CHECK(given->QueryInterface(IDispatch::iid, dispatch.outVoid()));
  return dispatch;
}

}  // namespace

com::ComPtr<ITChart> FindChart(IDispatch* viewer) {
  com::ComPtr<IDispatch> object;
  try {
    object = ObjectOf(chartValue(viewer));
  } catch (const com::ComError&) { com::fail(kNoChart); }
  // The lookup can end without an error and still give no object; that case gets the same message.
  if (!object) com::fail(kNoChart);
  com::ComPtr<ITChart> chart;
  COM_CHECK(object->QueryInterface(ITChart::iid, chart.outVoid()));
  return chart;
}

void RunDesigner(IDispatch* viewerArg, IDispatch* comptblArg) {
  if (!viewerArg || !comptblArg) com::fail("Print Hook: unbound interfaces as input arguments");
  com::ComPtr<IDispatch> viewer = queryDispatch(viewerArg);
  com::ComPtr<IDispatch> comptbl = queryDispatch(comptblArg);
  // The cast yields null both without an application object and with a plain QCoreApplication,
  // which cannot show widgets.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    com::fail("The print layout designer needs a program with windows (no widget application runs)");
  // Both local pointers hold their references until ShowModal returns.
  MakeDesigner(viewer.get(), comptbl.get())->ShowModal();
}

}  // namespace layoutor

class TPlotwisePrintHookImpl
    : public com::Object<IPlotwisePrintHookImpl<TPlotwisePrintHookImpl>, com::SupportsErrorInfo<IPlotwisePrintHook>>,
      public com::ReportsAs<layoutor::kPrintHookProgId> {
 public:
  TARNEX_DECL_IPLOTWISEPRINTHOOK
};

// Every failure reaches the caller as DISP_E_EXCEPTION with its text and this class as source.
void TPlotwisePrintHookImpl::run(IDispatch* Viewer, IDispatch* Comptbl) {
  try {
    layoutor::RunDesigner(Viewer, Comptbl);
  } catch (const com::ComError& e) {
    com::fail(e.description().empty() ? com::systemMessage(e.hr()) : e.description());
  }
}

namespace layoutor {

com::ServerModule& serverModule() {
  // Built on the first call, so callers do not depend on the order in which globals are
  // initialised.
  static com::ServerModule module({"Layoutor", LIBID_Layoutor, 1, 0},
                                  {{CLSID_PlotwisePrintHook, kPrintHookProgId, "Print hook for custom printing",
                                    com::plainCreator<TPlotwisePrintHookImpl>()}});
  return module;
}

namespace {
// Created with the library, so that creation by ProgID finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();
}  // namespace

}  // namespace layoutor

TARNEX_SERVER_EXPORTS(layoutor::serverModule)
