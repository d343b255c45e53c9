/*
 * Connects the pane's buttons with the browser control inside it. A click in the tree reaches
 * BrowserEventSink, which turns the load buttons on or off. A load button makes requestLoad read
 * the selection and the database name from the browser and fire LoadRequested to the host. The
 * sink holds a bare pointer to the pane, so the connection made in the constructor has to be
 * undone in the destructor.
 */
#include "GprojectObject.h"

#include "EventArguments.h"
#include "ui/SlotGuard.h"

namespace serialize {

// The browser's events as the pane follows them: unit and spectrum clicks enable the load
// buttons, label clicks disable them.
class BrowserEventSink : public com::Object<com::Dual<__PrjBrowse>> {
 public:
  explicit BrowserEventSink(GprojectObject* pane) : pane_(pane) {}
  HRESULT RawNodeClicked(INode**, _MdbRawDataUnit**, BSTR*) override { return enable(true); }
  HRESULT DredNodeClicked(INode**, _MdbDatesetUnit**, BSTR*) override { return enable(true); }
  HRESULT SpectrumNodeClicked(INode**, _MdbSpectrumDataset**, BSTR*) override { return enable(true); }
  HRESULT LabelNodeClicked(INode**, BSTR*) override { return enable(false); }

 private:
  HRESULT enable(bool enabled) {
    pane_->enableButtons(enabled);
    return S_OK;
  }
  GprojectObject* pane_;
};

// browser_ is taken from the control inside window_, so window_ must stay declared before it in
// the class: members are initialized in the order of declaration.
GprojectObject::GprojectObject()
    : window_(std::make_unique<PaneWindow>()),
      browser_(com::ComPtr<IDispatch>(window_->PrjBrowse1->control()).query<_PrjBrowse>()),
      sink_(com::make<BrowserEventSink>(this)),
      events_(&addConnectionPoint(DIID___Gproject)) {
  // The query gives null when the hosted control does not offer _PrjBrowse; the pane cannot work
  // without it.
  if (!browser_) com::fail(E_NOINTERFACE);
  COM_CHECK(browser_.query<IConnectionPointContainer>()->FindConnectionPoint(DIID___PrjBrowse, browserEvents_.out()));
  COM_CHECK(browserEvents_->Advise(static_cast<IDispatch*>(sink_.get()), &cookie_));
  QObject::connect(window_->RefreshBtn, &QPushButton::clicked, ui::guarded([this] { refresh(); }));
  QObject::connect(window_->ReplaceBtn, &QPushButton::clicked, ui::guarded([this] { requestLoad(true); }));
  QObject::connect(window_->PasteBtn, &QPushButton::clicked, ui::guarded([this] { requestLoad(false); }));
  // Nothing is selected yet, so there is nothing to load until the first unit or spectrum click.
  enableButtons(false);
  hostWindow({window_.get(), {}, {}, {}});
}

GprojectObject::~GprojectObject() {
  unhostWindow();
  browserEvents_->Unadvise(cookie_);
}

void GprojectObject::enableButtons(bool enabled) {
  window_->ReplaceBtn->setEnabled(enabled);
  window_->PasteBtn->setEnabled(enabled);
}

void GprojectObject::requestLoad(bool replace) {
  com::ComPtr<IDispatch> selection;
  COM_CHECK(browser_->get_MdbSelection(selection.out()));
  // The browser gives null when no node or only a label node is selected; the host then gets no
  // event.
  if (!selection) return;
  com::Bstr database;
  COM_CHECK(browser_->get_CurrentDatabase(database.out()));
  ObjectArgument<IDispatch> req(selection.get());
  TextArgument dbname(database.str());
  VARIANT_BOOL replacing = replace ? VARIANT_TRUE : VARIANT_FALSE;
  __GprojectFire::LoadRequested(*events_, req.ref(), dbname.ref(), &replacing);
}

void GprojectObject::refresh() { COM_CHECK(browser_->Refresh(VARIANT_TRUE)); }

bool GprojectObject::selectLoadDatasetUnit(LONG* docId) {
  VARIANT_BOOL found = VARIANT_FALSE;
  COM_CHECK(browser_->SelectLoadDatasetUnit(docId, &found));
  return found != VARIANT_FALSE;
}

com::Variant GprojectObject::setCurrentView() { return com::Variant(view_); }

void GprojectObject::setSetCurrentView(const VARIANT& newVal) {
  com::Variant value;
  COM_CHECK(VariantCopyInd(&value, &newVal));
  view_ = value.toString();
  refresh();
}

void GprojectObject::setSetCurrentDatabase(VARIANT* newVal) {
  com::Variant value;
  // VariantCopyInd follows a by-reference variant to its value, so the host may pass the path
  // either way.
  COM_CHECK(VariantCopyInd(&value, newVal));
  COM_CHECK(browser_->put_CurrentDatabase(com::Bstr(value.toString())));
}

// Replaces a Null: a Null invar with ifnull 5 gives 5, while an invar of 3 gives 3 and ifnull is
// not read.
com::Variant GprojectObject::nz(VARIANT* invar, VARIANT* ifnull) {
  com::Variant value;
  COM_CHECK(VariantCopyInd(&value, invar));
  if (!value.isNull()) return value;
  COM_CHECK(VariantCopyInd(&value, ifnull));
  return value;
}

void GprojectObject::dispPath(BSTR* path) {
  window_->projecttxt->setText(QString::fromStdString(std::string(com::view(*path))));
}

}  // namespace serialize
