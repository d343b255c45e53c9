/*
 * Runs a document control that follows a linked viewer. LinkViewer keeps the viewer in cdoc_ and
 * connects a DocViewerSink, whose callbacks hand the viewer's events to the control; in the other
 * direction, edits in the name boxes and calls on the control are passed on through cdoc_.
 * Questions about the document go through document(). The window is made only when a QApplication
 * exists, so code that uses window_ tests it first. The latest control and the list of selected
 * datasets are shared by the whole process.
 */
#include "DocCtlObject.h"

#include <QApplication>
#include <algorithm>

#include "Access.h"
#include "ui/DialogService.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Errors.h"

namespace viewer {

// The linked viewer's events, handed to the control while it is linked.
class DocViewerSink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  explicit DocViewerSink(DocCtlObject* control) : control_(control) {}
  // After this the sink may outlive the control: the viewer can still hold a reference to it, and
  // late events find a null pointer.
  void unlink() { control_ = nullptr; }

  HRESULT SpectumListChanged(IEDoc** cdoc, ISpectrumDataset**, SHORT*) override {
    return handle([&] { control_->CDoc_SpectumListChanged(cdoc ? *cdoc : nullptr); });
  }
  HRESULT SpectrumChanged(ISpectrumDataset*, ISpectrumDataset* nspec) override {
    return handle([&] { control_->CDoc_SpectrumChanged(nspec); });
  }
  HRESULT DPTrack(SHORT cycle, BSTR element) override {
    return handle([&] { control_->cdoc_DPTrack(cycle, std::string(com::view(element))); });
  }

 private:
  template <class Body>
  HRESULT handle(Body&& body) {
    // An event that comes after unlink is answered with success and dropped.
    if (!control_) return S_OK;
    return com::boundary(_DocCtl::iid, "DocCtl", [&] {
      body();
      return S_OK;
    });
  }
  // Not owned; LinkViewer calls unlink before it lets go of the sink.
  DocCtlObject* control_;
};

namespace {

// The control constructed last. Its destructor clears this pointer and `selection` only if no
// newer control has taken over.
DocCtlObject* documentControlCreated = nullptr;
std::unique_ptr<std::vector<com::ComPtr<ISpectrumDataset>>> selection;

std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// Resolves by-reference Variants first, then reads Empty and Null as an empty string; other values
// are converted to text, and one that cannot be converted raises.
std::string variantText(const VARIANT& value) {
  com::Variant given;
  COM_CHECK(VariantCopyInd(&given, &value));
  if (given.isEmpty() || given.isNull()) return {};
  return given.changedTo(VT_BSTR).toString();
}

}  // namespace

// One flag for the whole process, returned by reference so that callers can set it as well as read
// it.
bool& ScanListFilling() {
  static bool filling = false;
  return filling;
}

DocCtlObject::DocCtlObject() : events_(&addConnectionPoint(DIID___DocCtl)) {
  // Each new control starts a fresh list, dropping what an earlier control had selected.
  selection = std::make_unique<std::vector<com::ComPtr<ISpectrumDataset>>>();
  documentControls().enter(*this);
  documentControlCreated = this;
  setUpSheet();
  connectSheet();
  // Without a QApplication no widgets can be made; the control then works without a window, and
  // its name boxes read as empty.
  if (QApplication::instance()) {
    window_ = std::make_unique<DocCtlWindow>(sheet_);
    QObject::connect(window_->ProjNameTxt, &QLineEdit::textChanged, ui::guarded([this] { projectBoxChanged(); }));
    QObject::connect(window_->ExpNameTxt, &QLineEdit::textChanged, ui::guarded([this] { experimentBoxChanged(); }));
    window_->Scanlist->setEnabled(false);
    hostWindow({window_.get(), [this](const ui::PropertyBag&) { window_->arrange(); },
                [this](ui::PropertyBag& bag) { bag.write("ShowIn", com::Variant(showIn_ ? "True" : "False")); },
                nullptr});
  }
  lockAnalysisTxt(true);
}

DocCtlObject::~DocCtlObject() {
  ui::runGuarded([&] {
    // Clear needs cdoc_, so it has to come before LinkViewer(nullptr) drops that pointer.
    if (cdoc_) COM_CHECK(cdoc_->Clear());
  });
  // A viewer that goes with the link may still ask this control to save its analysis.
  ui::runGuarded([&] { LinkViewer(nullptr); });
  // Then the process-wide reference goes, so no key reaches a control that has gone.
  documentControls().leave(*this);
  miParent_.reset();
  // If a newer control has been made since, the selection belongs to it and must stay.
  if (documentControlCreated == this) {
    documentControlCreated = nullptr;
    selection.reset();
  }
  unhostWindow();
}

// Links and the host.

void DocCtlObject::LinkViewer(_ViewCtl* viewer) {
  // The old connection is taken down before cdoc_ changes: first the advice ends, then the sink
  // forgets the control, then it is released. A null viewer stops after this, which leaves the
  // control unlinked.
  viewerAdvice_.end();
  if (viewerSink_) viewerSink_->unlink();
  viewerSink_.reset();
  cdoc_ = viewer;
  if (!cdoc_) return;
  viewerSink_ = com::make<DocViewerSink>(this);
  // A viewer without connection points stays linked and can be called; it just sends no events.
  if (!cdoc_.query<IConnectionPointContainer>()) return;
  viewerAdvice_ = com::EventAdvice(cdoc_, DIID___ViewCtl, static_cast<__ViewCtl*>(viewerSink_.get()));
}

void DocCtlObject::setMiPlotwise(IDispatch* newVal) {
  if (!newVal) {
    LinkViewer(nullptr);
    return;
  }
  // The type is checked before LinkViewer runs, so an object that is no viewer raises and leaves
  // the present link as it was.
  auto control = com::ComPtr<IDispatch>(newVal).query<_ViewCtl>();
  if (!control) vb::raise(vb::kTypeMismatch);
  LinkViewer(control.get());
}

com::ComPtr<_ViewCtl> DocCtlObject::miPlotwise() { return cdoc_; }

void DocCtlObject::setMiParent(IDispatch* newVal) { miParent_ = newVal; }

// Links the viewer that the parent exposes as ViewCtl1. An existing link is kept; a missing parent
// or an empty ViewCtl1 raises.
void DocCtlObject::linkHostViewer() {
  if (cdoc_) return;
  if (!miParent_) vb::raise(vb::kObjectNotSet);
  const com::Variant hosted = com::getProperty(miParent_.get(), "ViewCtl1");
  if (hosted.type() != VT_DISPATCH || !hosted.pdispVal) vb::raise(vb::kObjectNotSet);
  setMiPlotwise(hosted.pdispVal);
}

void DocCtlObject::RemoveScanItem(ISpectrumDataset* spec) {
  if (!selection) return;
  // Compares object pointers, not names, and removes the first match; a dataset that is not
  // selected is ignored.
  auto at = std::find_if(selection->begin(), selection->end(), [&](const auto& each) { return each.get() == spec; });
  if (at != selection->end()) selection->erase(at);
}

// Viewer access.

com::ComPtr<IEDoc> DocCtlObject::document() const {
  // listDocument_ takes precedence over the viewer's document, so the queries built on this can
  // answer for a document the viewer does not show.
  if (listDocument_) return listDocument_;
  if (!cdoc_) return nullptr;
  return getObject(cdoc_.get(), &_ViewCtl::get_cdoc);
}

com::ComPtr<ISpectrumDataset> DocCtlObject::currentSpectrum() const {
  return getObject(cdoc_.get(), &_ViewCtl::get_CSpectrum);
}

bool DocCtlObject::viewerScanning() const {
  if (!cdoc_) return false;
  com::Variant scanning;
  COM_CHECK(cdoc_->get_IsScanning(&scanning));
  return scanning.changedTo(VT_BOOL).toBool();
}

bool DocCtlObject::viewerDocDirty() const { return cdoc_ && flag(get(cdoc_.get(), &_ViewCtl::get_DocDirty)); }

void DocCtlObject::saveViewerDocInPlace() {
  com::Variant appendOnly(false);
  COM_CHECK(cdoc_->SaveCDocINPlace(&appendOnly));
}

// `n` counts from 1, as in the collection.
com::ComPtr<ISpectrumDataset> DocCtlObject::dataset(long n) const {
  auto doc = document();
  if (!doc) vb::raise(vb::kObjectNotSet);
  return itemOf<ISpectrumDataset>(getObject(doc.get(), &IEDoc::get_Datasets).get(), n);
}

void DocCtlObject::showInViewer(SHORT cycle, LONG group, const std::string& element, ISpectrumDataset* spec) {
  COM_CHECK(cdoc_->put_ccycle(cycle));
  COM_CHECK(cdoc_->put_CGrpID(group));
  COM_CHECK(cdoc_->put_CElement(com::Variant(element)));
  // The spectrum goes last, so the viewer already has the matching cycle, group and element when
  // it receives it. A failing call raises and leaves the earlier values set.
  COM_CHECK(cdoc_->putref_CSpectrum(spec));
}

void DocCtlObject::enableDepthList(bool enabled) {
  VARIANT_BOOL done = VARIANT_FALSE;
  COM_CHECK(cdoc_->DPList(enabled ? VARIANT_TRUE : VARIANT_FALSE, &done));
}

com::ComPtr<ITChart> DocCtlObject::chart() const {
  // A viewer that gives no chart and a chart that does not offer ITChart raise the same error, so
  // callers get a usable pointer.
  auto chart = getObject(cdoc_.get(), &_ViewCtl::get_miGSControl);
  auto typed = chart ? chart.query<ITChart>() : nullptr;
  if (!typed) vb::raise(vb::kObjectNotSet);
  return typed;
}

void DocCtlObject::repaintChart() { COM_CHECK(chart()->Repaint()); }

void DocCtlObject::raiseDocStatus(const std::string& text) {
  // The string is passed by address, so a handler may replace it; Detach gives up ownership, and
  // whichever BSTR msg holds after the event is freed here.
  BSTR msg = com::Bstr(text).Detach();
  __DocCtlFire::DocStatus(*events_, &msg);
  SysFreeString(msg);
}

// Public fields.

com::ComPtr<IEDoc> DocCtlObject::cdocin() { return cdocin_; }
void DocCtlObject::setCdocin(IEDoc* newVal) { cdocin_ = newVal; }
com::Bstr DocCtlObject::defaultDataDir() { return com::Bstr(defaultDataDir_); }
void DocCtlObject::setDefaultDataDir(std::string_view newVal) { defaultDataDir_ = newVal; }
com::Bstr DocCtlObject::lastRunDateTxt() { return com::Bstr(lastRunDateTxt_); }
void DocCtlObject::setLastRunDateTxt(std::string_view newVal) { lastRunDateTxt_ = newVal; }

void DocCtlObject::setDocMode(const VARIANT& newVal) {
  // The mode is stored even when no viewer is linked; docMode() reads this copy and does not ask
  // the viewer.
  docMode_ = variantText(newVal);
  if (cdoc_) COM_CHECK(cdoc_->put_docPrefix(com::Variant(docMode_)));
}

com::Variant DocCtlObject::docMode() { return com::Variant(docMode_); }

bool DocCtlObject::isEmpty() {
  auto doc = document();
  if (!doc) return true;
  return countOf(getObject(doc.get(), &IEDoc::get_Datasets).get()) <= 0;
}

bool DocCtlObject::isDirty() {
  auto doc = document();
  return doc && flag(get(doc.get(), &IEDoc::get_IsDirty));
}

com::Variant DocCtlObject::showIn() { return com::Variant(showIn_); }

void DocCtlObject::setShowIn(const VARIANT& newVal) {
  com::Variant given;
  COM_CHECK(VariantCopyInd(&given, &newVal));
  // The conversion comes before the assignment, so a value that is no Boolean raises and leaves
  // showIn_ unchanged.
  showIn_ = given.changedTo(VT_BOOL).toBool();
}

// The name boxes.

std::string DocCtlObject::projectText() const { return window_ ? text(window_->ProjNameTxt) : std::string(); }
std::string DocCtlObject::experimentText() const { return window_ ? text(window_->ExpNameTxt) : std::string(); }

void DocCtlObject::projectBoxChanged() {
  // SettingProjName is true while writeProject runs, so only changes from elsewhere, such as
  // typing, count as edits.
  if (!SettingProjName) ProjNameEdited = true;
  skipFailure([&] {
    auto doc = document();
    if (!doc) return;
    // A step of its own, so that a failure to read or fill in the path does not stop the project
    // name from being sent. Only an empty path gets the default directory.
    skipFailure([&] {
      if (com::Bstr::attach(get(doc.get(), &IEDoc::get_DocPath)).str().empty())
        COM_CHECK(doc->put_DocPath(com::Bstr(defaultDataDir_)));
    });
    COM_CHECK(cdoc_->put_ProjectName(com::Bstr(projectText())));
  });
}

void DocCtlObject::experimentBoxChanged() {
  // Not wrapped in skipFailure, unlike the project box: a refused name raises before ExpNameEdited
  // is set.
  if (cdoc_) COM_CHECK(cdoc_->put_ExperimentName(com::Bstr(experimentText())));
  if (!SettingExpName) ExpNameEdited = true;
}

void DocCtlObject::writeProject(const std::string& value) {
  if (!window_) return;
  SettingProjName = true;
  // Clears the flag on every way out, including an exception, since a flag left on would make
  // later typing go unnoticed.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{SettingProjName};
  // A write of the same text changes nothing, but the viewer is told all the same.
  if (text(window_->ProjNameTxt) == value)
    projectBoxChanged();
  else
    window_->ProjNameTxt->setText(QString::fromStdString(value));
}

void DocCtlObject::writeExperiment(const std::string& value) {
  if (!window_) return;
  SettingExpName = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{SettingExpName};
  // Qt emits textChanged only when the text differs, so for equal text the handler is called
  // directly; otherwise setText triggers it while SettingExpName is still true.
  if (text(window_->ExpNameTxt) == value)
    experimentBoxChanged();
  else
    window_->ExpNameTxt->setText(QString::fromStdString(value));
}

com::Variant DocCtlObject::projectName() { return com::Variant(projectText()); }
void DocCtlObject::setProjectName(const VARIANT& newVal) { writeProject(variantText(newVal)); }
com::Variant DocCtlObject::expname() { return com::Variant(experimentText()); }
void DocCtlObject::setExpname(const VARIANT& newVal) { writeExperiment(variantText(newVal)); }

com::Variant DocCtlObject::expDesc() { return com::Variant(window_ ? text(window_->ExpDescTxt) : std::string()); }

void DocCtlObject::setExpDesc(const VARIANT& newVal) {
  if (window_) window_->ExpDescTxt->setText(QString::fromStdString(variantText(newVal)));
}

void DocCtlObject::lockProjTxt(bool Value) {
  if (window_) window_->ProjNameTxt->setLocked(Value);
}
void DocCtlObject::lockExptTxt(bool Value) {
  if (window_) window_->ExpNameTxt->setLocked(Value);
}
void DocCtlObject::lockExpDesc(bool Value) {
  if (window_) window_->ExpDescTxt->setLocked(Value);
}
void DocCtlObject::lockAnalysisTxt(bool Value) {
  if (window_) window_->AnalysisNameTxt->setLocked(Value);
}

// The region parameter panel.

void DocCtlObject::regionPram(std::string_view ParmText) {
  // Empty text leaves the list as it stands instead of clearing it.
  if (ParmText.empty() || !window_) return;
  QListWidget& list = *window_->fpList1;
  list.clear();
  std::vector<std::string> rows;
  std::string rest(ParmText);
  // Cuts off one piece per line break; what follows the last break stays in `rest`, which is empty
  // if the text ends with a break.
  for (std::size_t at; (at = rest.find("\r\n")) != std::string::npos;) {
    rows.push_back(rest.substr(0, at));
    rest.erase(0, at + 2);
  }
  // The last piece goes to row 4, the rows between stay empty.
  if (rows.size() < 4) rows.resize(4);
  // "A", "B" and "C" parted by line breaks give rows A, B, two empty rows and C at index 4. The
  // resize above guarantees at least four rows, so index 4 exists in the other branch.
  if (rows.size() == 4)
    rows.push_back(rest);
  else
    rows[4] = rest;
  for (const std::string& row : rows) {
    // Constructing the item with the list as parent appends it, and the list then owns it, so it
    // is not deleted here.
    auto* item = new QListWidgetItem(QString::fromStdString(row), &list);
    item->setSizeHint(QSize(item->sizeHint().width(), ui::twipsToPixels(220)));
  }
}

void DocCtlObject::parmDisplay(bool state) {
  if (window_) window_->Frame1->setVisible(state);
}

}  // namespace viewer
