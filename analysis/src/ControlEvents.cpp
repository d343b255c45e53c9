/*
 * Links the analysis window with COM in both directions. Sink objects receive the events of the
 * three controls, turn BSTR and VARIANT_BOOL arguments into C++ values and call the window's
 * handlers, while a face object offers some of the window's methods through _frmPlotwise.
 * ControlEvents creates the sinks and holds their connections. Sinks and face refer to the window
 * without owning it, so the window must outlive their use.
 */
#include "ControlEvents.h"

#include "frmPlotwise.h"
#include "interfaces/Plotwise.h"
#include "interfaces/Serdalon.h"
#include "interfaces/VornViewer.h"
#include "ui/SlotGuard.h"

namespace analysis {
namespace {

// Both a null pointer and a null BSTR give an empty string, so the handlers never see a null text.
std::string text(const BSTR* value) { return value && *value ? std::string(com::view(*value)) : std::string(); }

// The face is made without a window, and its methods use the pointer unchecked, so attach must
// come before the first call.
class PlotwiseFace : public com::Object<_frmPlotwiseImpl<PlotwiseFace>, com::SupportsErrorInfo<_frmPlotwise>> {
 public:
  TARNEX_DECL__FRMPLOTWISE
  void attach(frmPlotwise& window) { window_ = &window; }

 private:
  frmPlotwise* window_ = nullptr;
};

com::Bstr PlotwiseFace::currentProject() { return com::Bstr(window_->CurrentProject()); }
com::ComPtr<IDispatch> PlotwiseFace::getpgraph_() { return window_->getpgraph(); }
void PlotwiseFace::clearLineStats() { window_->ClearLineStats(); }
com::ComPtr<IDispatch> PlotwiseFace::viewCtl1() { return window_->ViewCtl1(); }

class GprojectSink : public com::Object<com::Dual<__Gproject>> {
 public:
  explicit GprojectSink(frmPlotwise& window) : window_(window) {}
  HRESULT LoadRequested(IDispatch** req, BSTR* dbname, VARIANT_BOOL* replace) override {
    // Comparing with VARIANT_FALSE counts every nonzero value as true, not just VARIANT_TRUE,
    // which is -1.
    ui::runGuarded([&] { window_.Gproject1_LoadRequested(*req, text(dbname), *replace != VARIANT_FALSE); });
    return S_OK;
  }
  HRESULT SpectrumSelected(BSTR* persist, BSTR* db, BSTR* project, BSTR* exp, LONG* id, BSTR*) override {
    ui::runGuarded([&] { window_.Gproject1_SpectrumSelected(text(persist), text(db), text(project), text(exp), *id); });
    return S_OK;
  }
  HRESULT SpectrumUnSelected(BSTR*, BSTR* project, BSTR* exp, LONG* id) override {
    ui::runGuarded([&] { window_.Gproject1_SpectrumUnSelected(text(project), text(exp), *id); });
    return S_OK;
  }
  HRESULT UnSelectTempSpec() override {
    ui::runGuarded([&] { window_.Gproject1_UnSelectTempSpec(); });
    return S_OK;
  }

 private:
  frmPlotwise& window_;
};

class ViewerSink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  explicit ViewerSink(frmPlotwise& window) : window_(window) {}
  HRESULT SpectrumChanged(ISpectrumDataset*, ISpectrumDataset* nspec) override {
    ui::runGuarded([&] { window_.ViewCtl1_SpectrumChanged(nspec); });
    return S_OK;
  }
  HRESULT STrack(double kvev, double trackDataX, VARIANT_BOOL etype) override {
    window_.ViewCtl1_STrack(kvev, trackDataX, etype != VARIANT_FALSE);
    return S_OK;
  }

 private:
  frmPlotwise& window_;
};

class DocumentSink : public com::Object<com::Dual<__DocCtl>> {
 public:
  explicit DocumentSink(frmPlotwise& window) : window_(window) {}
  HRESULT DocStatus(BSTR* msg) override {
    ui::runGuarded([&] { window_.DocCtl1_DocStatus(text(msg)); });
    return S_OK;
  }

 private:
  frmPlotwise& window_;
};

}  // namespace

com::ComPtr<IDispatch> makePlotwiseFace(frmPlotwise& window) {
  auto face = com::make<PlotwiseFace>();
  face->attach(window);
  // The cast through _frmPlotwise settles which interface supplies the IDispatch pointer, and the
  // result is built while the local face still holds its reference.
  return com::ComPtr<IDispatch>(static_cast<_frmPlotwise*>(face.get()));
}

ControlEvents::ControlEvents(frmPlotwise& window) {
  // The controls must exist by now. Each new sink is a temporary that lives until its statement
  // ends, so it is still alive while the connection is made.
  advices_.emplace_back(window.Gproject1(), DIID___Gproject,
                        static_cast<IDispatch*>(com::make<GprojectSink>(window).get()));
  advices_.emplace_back(window.ViewCtl1(), DIID___ViewCtl,
                        static_cast<IDispatch*>(com::make<ViewerSink>(window).get()));
  advices_.emplace_back(window.DocCtl1(), DIID___DocCtl,
                        static_cast<IDispatch*>(com::make<DocumentSink>(window).get()));
}

}  // namespace analysis
