/*
 * Runs the viewer control around two charts, one document and one current spectrum, and reports
 * changes to its hosts as events. The constructor builds the charts and, when the process has a
 * QApplication, the window and menus; startUp then wires chart events, settings, view modes and
 * the tracker. Callbacks set up there reach the control through a link and do nothing when it
 * yields none. A document is let go by unhookDocFromChart, which cuts the references between
 * drawing objects and data; the current spectrum must be dropped separately. The program database,
 * line colours and grid settings are shared by the controls of the process.
 */
#include "ViewCtlObject.h"

#include "ElementListForm.h"

#include <QApplication>
#include <limits>

#include "Access.h"
#include "ChartSetup.h"
#include "CountLabels.h"
#include "DocNameForms.h"
#include "LoadSaveDoc.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "SpectrumObject.h"
#include "StartupSettings.h"
#include "Surface.h"
#include "ToolWindow.h"
#include "Unbinding.h"
#include "ViewerPeers.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/HostedControls.h"
#include "ui/KeyPreview.h"
#include "ui/PopupMenuAutomation.h"
#include "ui/SlotGuard.h"
#include "vb/Dates.h"
#include "vb/Errors.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

VARIANT_BOOL variantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The result can be null when the dataset has no drawing object yet, so a caller that needs one
// tests it, as setVisible does.
com::ComPtr<IDispatch> objectRefOf(ISpectrumDataset* dataset) {
  com::ComPtr<IDispatch> binding;
  COM_CHECK(dataset->get_ObjectRef(binding.out()));
  return binding;
}

com::ComPtr<IDispatch> objectRefOf(IAnnotation* annotation) {
  com::ComPtr<IDispatch> binding;
  COM_CHECK(annotation->get_ObjectRef(binding.out()));
  return binding;
}

// Clears the members of each annotation's drawing object, then the annotation's ObjectRef.
void unbindAnnotations(IAnnotationCollection* annotations, std::initializer_list<const char*> members) {
  // Indices are 1-based and the count is read once. Each annotation has its own skipFailure, so
  // one that fails does not keep the rest from being unbound.
  for (LONG a = 1, count = countOf(annotations); a <= count; ++a)
    skipFailure([&] {
      auto annotation = itemOf<IAnnotation>(annotations, a);
      // The members are cleared first: once ObjectRef is null, the drawing object can no longer be
      // reached from its annotation.
      clearMembers(objectRefOf(annotation.get()).get(), members);
      COM_CHECK(annotation->put_ObjectRef(nullptr));
    });
}

}  // namespace

com::ComPtr<_ViewCtl> controlOf(const ViewerLink& link) {
  ViewCtlObject* control = viewerOf(link);
  return control ? com::ComPtr<_ViewCtl>(static_cast<_ViewCtl*>(control)) : nullptr;
}

ViewerLink linkOf(_ViewCtl* control) {
  // Only this library's control implements _ViewCtl.
  return control ? static_cast<ViewCtlObject*>(control)->link() : ViewerLink();
}

// The values are built on the first call, so using them does not depend on the order in which
// static objects are initialised.
ViewerGlobals& globals() {
  static ViewerGlobals values;
  return values;
}

namespace {
// Controls alive; the program database is let go with the last one.
int liveControls = 0;
}  // namespace

// self_ holds a pointer to this control and is what link() hands out, so callbacks can ask whether
// the control is still there instead of keeping a bare pointer.
ViewCtlObject::ViewCtlObject()
    : self_(std::make_shared<ViewCtlObject*>(this)),
      events_(&addConnectionPoint(DIID___ViewCtl)),
      graph1_(std::make_shared<chart::Chart>()),
      depthChart_(std::make_shared<chart::Chart>()) {
  ++liveControls;
  setUpSpectrumChart(*graph1_);
  setUpDepthChart(*depthChart_);
  // Without an application object no widget may be created. The charts still work, but surface_,
  // the menus and windowHandle_ stay empty, which is why later code tests surface_ and
  // windowHandle_ before using them.
  if (!QApplication::instance()) return;
  surface_ = std::make_unique<Surface>(graph1_, depthChart_);
  pop1_ = ui::popupMenuAutomation(&surface_->pop1());
  dpPop_ = ui::popupMenuAutomation(&surface_->dpPop());
  setSpecs_ = ui::popupMenuAutomation(&surface_->setSpecs());
  // The two property callbacks capture this directly, so the window has to be unregistered before
  // the control is gone; the destructor does so.
  windowHandle_ = ui::registerHostedWindow(
      {surface_.get(),
       [this](const ui::PropertyBag& bag) {
         readProperties([&](std::string_view name, const com::Variant& fallback) { return bag.read(name, fallback); });
       },
       [this](ui::PropertyBag& bag) {
         writeProperties([&](std::string_view name, const com::Variant& value) { bag.write(name, value); });
       },
       nullptr});
}

// The order matters. The save question comes first because it needs the document still in place;
// then the chart and menu handlers are removed, the document is unhooked, and the window is
// unregistered. An exception leaving a destructor ends the process, hence the guarded and skipped
// steps.
ViewCtlObject::~ViewCtlObject() {
  ui::runGuarded([&] { askToSaveOnExit(); });
  // The element list goes with the window it stands beside.
  if (ElementListForm* list = ElementListForm::loaded(); list && list->worksFor(self_)) {
    list->setEnteringAnotherToolMode(true);
    list->unload();
  }
  // The followed chart may be one given through setMiGSControl and can outlive this control, so
  // its handlers are taken off explicitly.
  unfollowChart();
  QObject::disconnect(popMenuChosen_);
  skipFailure([&] { unhookDocFromChart(); });
  current_.reset();
  if (windowHandle_) ui::unregisterHostedWindow(windowHandle_);
  // The shared database and marks go with the last control. With two controls alive, the first
  // destruction takes the count from 2 to 1 and leaves them; the second takes it to 0 and resets
  // them. Otherwise these references would last until the statics are destroyed at process exit.
  if (--liveControls == 0) {
    globals().programDb.reset();
    globals().ActiveDataMark.reset();
    globals().ActiveEndMark.reset();
  }
}

// Start-up work that can fail runs here, where the outcome is returned as an HRESULT, and not in
// the constructor.
HRESULT ViewCtlObject::FinalConstruct() {
  return com::boundary(_ViewCtl::iid, "Plotwise", [&] {
    startUp();
    return S_OK;
  });
}

// Follows the control's own spectrum chart first, so gsControl_ is set before anything else in
// start-up can need it. The chart work runs with or without a window; the toolbar and layout steps
// depend on surface_.
void ViewCtlObject::startUp() {
  followChart(graph1_, chart::chartAutomation(graph1_));
  followOwnCharts();
  graph1_->series(0).style.change([](chart::SeriesStyle& style) { style.active = false; });
  graph1_->series(1).style.change([](chart::SeriesStyle& style) { style.active = false; });
  graph1_->repaint();
  if (surface_) {
    if (ui::Tool* markers = surface_->toolbar().band("mnuGBand")->tool("mnuMarkers")) markers->setChecked(true);
    // Available once the current spectrum belongs to a depth profile.
    surface_->toolbar().band("mnuGBand")->tool("mnuCToggle")->setEnabled(false);
  }
  gShoIt_ = true;
  graph1_->interaction.change([](chart::Interaction& interaction) { interaction.zoomAnimated = false; });
  graph1_->leftAxis().settings.change([](chart::AxisSettings& settings) { settings.startPosition = 15; });
  // These values are process-wide: starting a second control sets them again for the first one
  // too.
  globals().elementMarks = true;
  const StartupSettings settings = readStartupSettings();
  globals().leftGrid = settings.leftGrid;
  globals().bottomGrid = settings.bottomGrid;
  globals().hotspot = settings.hotspot;
  graph1_->leftAxis().settings.change(
      [&](chart::AxisSettings& axis) { axis.increment = axisIncrement(settings.leftGrid); });
  graph1_->bottomAxis().settings.change([&](chart::AxisSettings& axis) {
    axis.increment = axisIncrement(settings.bottomGrid);
    axis.labels.valueFormat = "####0.#";
    axis.labels.roundFirstLabel = settings.roundFirstLabel;
  });
  tp1_.setChart(graph1_);
  // The default measure ignores the chart passed as its last argument and draws on graph1_.
  // setFoundAreaMeasure can replace it later.
  foundArea_ = [this](IPeakDescriptor* descriptor, ISpectrumDataset* spec, LONG bgtype, IDispatch*) {
    return addFoundArea(descriptor, spec, bgtype, graph1_);
  };
  startViewModes();
  symbol_ = 13;
  gmode_ = "Z";
  // The tracker reports through the link, so a report that arrives when the control is gone finds
  // null and raises no event.
  tracker_ = com::make<TrackerObject>();
  tracker_->follow(graph1_, link(), [viewer = link()](double energy, double counts) {
    if (ViewCtlObject* control = viewerOf(viewer)) control->raiseTrack(energy, counts);
  });
  // Leaves a document in place from the start, so the naming properties have something to write to
  // before newDoc or newDocObj is called.
  cdoc_ = com::createObject<IEDoc>("Spectrel.EDoc");
  if (surface_) surface_->arrange();
}

// Moves the control's handlers from the chart followed so far to the given one. The old handlers
// must go before gsControl_ is overwritten, because the stored removal function refers to the old
// chart by reference and gsControl_ is what keeps that chart alive.
void ViewCtlObject::followChart(std::shared_ptr<chart::Chart> chart, com::ComPtr<IDispatch> object) {
  unfollowChart();
  gsControl_ = std::move(chart);
  gsControlObject_ = std::move(object);
  chart::Chart& followed = *gsControl_;
  const int move = followed.mouseMoveEvent.add([&followed](int, int, int) { followed.repaint(); });
  const int before = followed.beforeDraw.add([viewer = link()] {
    if (ViewCtlObject* control = viewerOf(viewer)) control->beforeDraw();
  });
  const int click = followed.clickSeries.add([viewer = link()](std::size_t series, std::size_t, int, int, int, int) {
    if (ViewCtlObject* control = viewerOf(viewer)) ui::runGuarded([&] { control->seriesClicked(series); });
  });
  // The text is rewritten in place, and just for labels reported with axis 0 and series -1; other
  // labels keep the chart's own text.
  const int label = followed.axisLabel.add([](int axis, int series, int, std::string& text) {
    if (axis == 0 && series == -1) abbreviateCount(text);
  });
  const int undone = followed.zoomUndone.add([viewer = link()] {
    if (ViewCtlObject* control = viewerOf(viewer)) control->extrescale();
  });
  // Keeps the number of each handler added above. A handler added to this method needs its removal
  // here as well, or it stays on the chart after another one is followed.
  unfollowChart_ = [&followed, move, before, click, label, undone] {
    followed.mouseMoveEvent.remove(move);
    followed.beforeDraw.remove(before);
    followed.clickSeries.remove(click);
    followed.axisLabel.remove(label);
    followed.zoomUndone.remove(undone);
  };
}

// Emptying the function makes a second call do nothing, so followChart and the destructor can both
// call this without checking.
void ViewCtlObject::unfollowChart() {
  if (unfollowChart_) unfollowChart_();
  unfollowChart_ = nullptr;
}

// The counter is 64 bits wide but is held to the 32-bit range: names run from "0" to "2147483646",
// and at 2147483647 the call raises an overflow error instead of giving a name.
std::string ViewCtlObject::nextSeriesName() {
  if (seriesCounter_ == std::numeric_limits<std::int32_t>::max()) vb::raise(vb::kOverflow);
  return std::to_string(seriesCounter_++);
}

// Surface and start-up.

com::Variant ViewCtlObject::appDir() { return com::Variant(globals().appDir); }
void ViewCtlObject::setAppDir(const VARIANT& value) { globals().appDir = com::Variant(value).toString(); }
com::Variant ViewCtlObject::docPrefix() { return docPrefix_; }
void ViewCtlObject::setDocPrefix(const VARIANT& value) {
  // Called for its check alone; the result is dropped and the value is stored as given. An error
  // raised here leaves the former prefix in place.
  checkedPrefix(com::Variant(value));
  docPrefix_ = com::Variant(value);
}
// Reading this property uses up a number: if one read gives "4", the next gives "5". The library's
// drawing objects draw from the same counter through nextSeriesName.
com::Bstr ViewCtlObject::scounter() { return com::Bstr(nextSeriesName()); }
com::Variant ViewCtlObject::symbol() { return com::Variant(symbol_); }

void ViewCtlObject::setSymbol(const VARIANT& value) {
  const LONG number = com::Variant(value).toLong();
  // Values outside 0 to 13 are ignored without an error. The range is tested on the LONG, before
  // narrowing, since 65536 cast to SHORT first would become 0 and pass.
  if (number > -1 && number <= 13) symbol_ = static_cast<SHORT>(number);
}

SHORT ViewCtlObject::hotspotSize() { return readHotspot(); }

// Updates both the value shared in memory and the stored setting; hotspotSize reads the stored one
// back.
void ViewCtlObject::setHotspotSize(SHORT value) {
  globals().hotspot = value;
  writeHotspot(value);
}

bool ViewCtlObject::visible() { return current_ && flag(get(current_.get(), &ISpectrumDataset::get_Visible)); }

// Stores the flag on the current spectrum, then brings the chart into line: showing asks the
// drawing object to redraw, hiding takes its series off the chart. Without a current spectrum the
// call does nothing.
void ViewCtlObject::setVisible(bool value) {
  if (!current_) return;
  COM_CHECK(current_->put_Visible(variantBool(value)));
  auto binding = objectRefOf(current_.get());
  if (!binding) vb::raise(vb::kObjectNotSet);
  if (value) {
    // The drawing object is held as IDispatch, so its members are reached by name; renaming one
    // there breaks this at run time, not at compile time.
    com::callMethod(binding.get(), "DataUpdate");
  } else if (com::getProperty(binding.get(), "grapharray").toLong() > 0) {
    graph1_->removeSeries(static_cast<std::size_t>(com::getProperty(binding.get(), "grapharray").toLong()));
    // The series has just left the chart, so the drawing object must not go on holding it. The
    // index was read from grapharray before this.
    com::putProperty(binding.get(), "lseries", com::Variant(static_cast<IDispatch*>(nullptr)));
  }
}

bool ViewCtlObject::docDirty() { return docDirty_; }
void ViewCtlObject::setDocDirty(bool value) { docDirty_ = value; }
com::ComPtr<_ViewCtl> ViewCtlObject::ref() { return this; }
SHORT ViewCtlObject::docleft() { return docLeft_; }
void ViewCtlObject::setDocleft(SHORT value) { docLeft_ = value; }
SHORT ViewCtlObject::doctop() { return docTop_; }
void ViewCtlObject::setDoctop(SHORT value) { docTop_ = value; }
com::Variant ViewCtlObject::softReset() { return {}; }
com::ComPtr<IEDoc> ViewCtlObject::cdoc() { return cdoc_; }
void ViewCtlObject::setCdoc(IEDoc* value) { cdoc_ = value; }
SHORT ViewCtlObject::ccycle() { return ccycle_; }
void ViewCtlObject::setCcycle(SHORT value) { ccycle_ = value; }
com::Bstr ViewCtlObject::gmode() { return com::Bstr(gmode_); }
void ViewCtlObject::setGmode(std::string_view value) { gmode_ = value; }
bool ViewCtlObject::gShoIt() { return gShoIt_; }
void ViewCtlObject::setGShoIt(bool value) { gShoIt_ = value; }
bool ViewCtlObject::noHeader() { return noHeader_; }
void ViewCtlObject::setNoHeader(bool value) { noHeader_ = value; }
bool ViewCtlObject::defaultsSet() { return defaultsSet_; }
void ViewCtlObject::setDefaultsSet(bool value) { defaultsSet_ = value; }
com::ComPtr<IDispatch> ViewCtlObject::miGSControl() { return gsControlObject_; }

// Null raises object-not-set and an object that is no chart raises type mismatch, both before
// followChart, so a refused value leaves the former chart followed. Only gsControl_ changes;
// graph1_ remains the control's own spectrum chart.
void ViewCtlObject::setMiGSControl(IDispatch* value) {
  auto chart = chart::chartOf(value);
  if (!chart) vb::raise(value ? vb::kTypeMismatch : vb::kObjectNotSet);
  followChart(std::move(chart), value);
}

void ViewCtlObject::setMiPopMenu(IDispatch* value) {
  ui::PopupMenu* menu = value ? ui::popupMenuOf(value) : nullptr;
  // Checked before the old menu is disconnected, so a refused object leaves the former menu
  // working. Null is accepted and simply detaches the menu.
  if (value && !menu) vb::raise(vb::kTypeMismatch);
  QObject::disconnect(popMenuChosen_);
  popMenu_ = value;
  if (menu)
    popMenuChosen_ = QObject::connect(menu, &ui::PopupMenu::chosen, [viewer = link()](int index) {
      if (ViewCtlObject* control = viewerOf(viewer)) ui::runGuarded([&] { control->popMenuChosen(index); });
    });
}

// Answers the container of the registered window, not the object stored by setMiParent; null when
// the control has no window.
com::ComPtr<IDispatch> ViewCtlObject::mParent() {
  const ui::HostedWindow* hosted = windowHandle_ ? ui::hostedWindow(windowHandle_) : nullptr;
  return hosted ? hosted->container : nullptr;
}

com::ComPtr<IDispatch> ViewCtlObject::popx1() { return pop1_; }
com::ComPtr<IDispatch> ViewCtlObject::popx2() { return dpPop_; }
com::ComPtr<IDispatch> ViewCtlObject::popSetSpecs() { return setSpecs_; }
// Resets the count of the graph sets and nothing else; the document, spectrum and chart stay as
// they are.
void ViewCtlObject::hardReset() { graphSets_.resetCount(); }
com::ComPtr<IDispatch> ViewCtlObject::ws() { return ws_; }
void ViewCtlObject::setWs(IDispatch* value) { ws_ = value; }
void ViewCtlObject::setMiParent(IDispatch* value) { parent_ = value; }
// Zero when the control was built without an application object.
LONG ViewCtlObject::hWnd() { return windowHandle_; }
com::ComPtr<IDispatch> ViewCtlObject::tracker() { return static_cast<_Tracker*>(tracker_.get()); }
com::Variant ViewCtlObject::stracker() {
  return com::Variant(static_cast<IDispatch*>(static_cast<_Tracker*>(tracker_.get())));
}

void ViewCtlObject::raiseTrack(double energy, double counts) {
  __ViewCtlFire::STrack(*events_, energy, counts, VARIANT_TRUE);
}

// Opens the program database and loads what depends on it. Peers are linked after the database,
// line colours and graph sets are in place, so that a peer asking for them from LinkViewer finds
// them ready. The database and colours replace the ones used by other controls in the process.
void ViewCtlObject::readProperties(const PropertyReader& read) {
  storedDbPath_ = read("DBPath", com::Variant("")).changedTo(VT_BSTR).toString();
  ProgramDatabase opened = openProgramDatabase();
  ws_ = opened.workspace ? com::ComPtr<IDispatch>(dao::automationOf(opened.workspace)) : nullptr;
  globals().programDb = opened.database;
  globals().lineColours = readLineColours(*opened.database);
  scofield_ = readScofield(*opened.database);
  graphSets_ = GraphSets();
  linkPeers();
  if (surface_) surface_->arrange();
}

void ViewCtlObject::linkPeers() {
  // Either registry may have no current peer, and that one is then passed over.
  for (PeerRegistration* peers : {&documentControls(), &compositionTables()})
    if (ViewerPeer* peer = peers->current()) peer->LinkViewer(this);
}

// Writes the path kept by the control, not the DocPath of the document, so it is available even
// when no document is loaded.
void ViewCtlObject::writeProperties(const PropertyWriter& write) const { write("DBPath", com::Variant(storedDbPath_)); }

// Anything but a non-null dispatch object clears the database, and it does so for the other
// controls as well.
void ViewCtlObject::setProgramdb(const VARIANT& value) {
  const com::Variant given(value);
  globals().programDb = given.type() == VT_DISPATCH && given.pdispVal ? dao::databaseOf(given.pdispVal) : nullptr;
}

// Takes the line colours from the given database but does not make it the program database;
// setProgramdb does that.
void ViewCtlObject::instInit_(VARIANT* db) {
  IUnknown* object = objectIn(db);
  if (!object) vb::raise(vb::kObjectNotSet);
  globals().lineColours = readLineColours(*dao::databaseOf(object));
}

// Fills this control's own colour table from the shared program database, which must be open; the
// shared line colours are left alone.
com::Variant ViewCtlObject::loadcolors_() {
  if (!globals().programDb) vb::raise(vb::kObjectNotSet);
  loadColourTable(*globals().programDb, colourTable_);
  return {};
}

com::Variant ViewCtlObject::scofield() { return scofield_; }

// Current document and current spectrum.

com::ComPtr<ISpectrumDataset> ViewCtlObject::cSpectrum() { return current_; }

// The event goes out before current_ is replaced, so a handler that reads cSpectrum still gets the
// old spectrum. The caller must hold its own reference to value, because handlers run before the
// control takes one.
void ViewCtlObject::setCSpectrum(ISpectrumDataset* value) {
  raiseSpectrumChanged(current_.get(), value);
  current_ = value;
  if (ElementListForm* list = ElementListForm::loaded()) {
    // A hidden list is not given the new spectrum, but its dialog is reset either way.
    if (list->isVisible()) list->setSpec(value);
    list->ResetDialog();
  }
}

void ViewCtlObject::raiseSpectrumChanged(ISpectrumDataset* before, ISpectrumDataset* after) {
  // Handlers can run code that releases either spectrum, so both are held until the event returns.
  const com::ComPtr<ISpectrumDataset> keptBefore(before), keptAfter(after);
  __ViewCtlFire::SpectrumChanged(*events_, keptBefore.get(), keptAfter.get());
}

// Raises the list event with in-out arguments. The document's reference is handed to the event and
// whatever pointer comes back is taken over, so a handler can replace the document; cdoc_ is empty
// while handlers run. A spectrum put in by a handler is released, not made current.
void ViewCtlObject::raiseListChanged(ISpectrumDataset* current, SHORT cycle, bool writeBackCycle) {
  IEDoc* doc = cdoc_.detach();
  ISpectrumDataset* spectrum = current;
  if (spectrum) spectrum->AddRef();
  SHORT passed = cycle;
  __ViewCtlFire::SpectumListChanged(*events_, &doc, &spectrum, &passed);
  cdoc_ = com::ComPtr<IEDoc>::attach(doc);
  if (spectrum) spectrum->Release();
  // newDocObj passes cycle 0 with false, so its event leaves ccycle_ alone; the other callers pass
  // ccycle_ with true and let a handler change it.
  if (writeBackCycle) ccycle_ = passed;
}

void ViewCtlObject::newDocObj(BSTR* dbpath, BSTR* project, BSTR* experiment, BSTR* comment) {
  // Attaches a copy, because attach takes ownership and the string behind dbpath belongs to the
  // caller.
  storedDbPath_ = com::Bstr::attach(com::Bstr::copy(*dbpath)).str();
  setPlotwiseMode();
  // The old document is let go before the new one is created, so a failure in the steps up to the
  // assignment of cdoc_ leaves the control without a document.
  unhookDocFromChart();
  if (current_) setCSpectrum(nullptr);
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  COM_CHECK(doc->put_DocPath(*dbpath));
  auto properties = getObject(doc.get(), &IEDoc::get_Properties);
  COM_CHECK(properties->Add(com::Bstr("Experiment"), com::Variant(*experiment)));
  COM_CHECK(properties->Add(com::Bstr("Project"), com::Variant(*project)));
  COM_CHECK(doc->put_DocDescription(*comment));
  cdoc_ = doc;
  // Announces an empty list: the new document has no current spectrum yet.
  raiseListChanged(nullptr, 0, false);
  extrescale();
}

// Adds an empty spectrum to the document and makes it current. Without a document it shows a
// message and changes nothing.
void ViewCtlObject::newSpectrum() {
  if (!cdoc_) {
    ui::msgBox("No Spectrum has been created.");
    return;
  }
  setPlotwiseMode();
  auto dataset = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  // Made current before it is filled, so handlers of the change event see a dataset without its
  // ID, project name or start time.
  setCSpectrum(dataset.get());
  COM_CHECK(dataset->put_DPoint(0, 0));
  COM_CHECK(dataset->put_DPoint(1, 0));
  COM_CHECK(dataset->put_ProjectName(com::Bstr(keptProject_)));
  COM_CHECK(dataset->put_ID(0));
  COM_CHECK(dataset->put_StartTime(vb::Now()));
  COM_CHECK(getObject(cdoc_.get(), &IEDoc::get_Datasets)->Add(dataset.get()));
  // bind supplies the drawing object through which the dataset is drawn and shown by the two calls
  // below.
  auto binding = SpectrumObject::bind(link(), dataset.get());
  com::callMethod(binding.get(), "DataUpdate");
  com::putProperty(binding.get(), "Visible", com::Variant(true));
  graph1_->interaction.change([](chart::Interaction& interaction) { interaction.zoomEnabled = true; });
  graph1_->undoZoom();
  graph1_->repaint();
  raiseListChanged(current_.get(), ccycle_, true);
}

bool ViewCtlObject::newDoc(VARIANT* db, const VARIANT& docName) {
  // Not entered again while its name dialog waits.
  if (inNewDoc_) return false;
  inNewDoc_ = true;
  // The destructor clears the flag on a return and on a throw alike, such as error 10009 from
  // createDocument. If the flag stayed set, later calls would return false at once.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inNewDoc_};
  return createDocument(db, docName);
}

// Settles the database, then the name, then creates the document, and returns false when one of
// these is not obtained. The present document is replaced only after all three succeed. A database
// opened on the way stays in the caller's variant even if the name dialog is then cancelled.
bool ViewCtlObject::createDocument(VARIANT* db, const VARIANT& docName) {
  setPlotwiseMode();
  // The engine is made once and kept. If creation fails dEng_ stays empty, so the next call tries
  // again.
  if (!dEng_) {
    try {
      dEng_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    } catch (const com::ComError& error) {
      throw com::vbError(10009, "Create new Document",
                         "Could not create a new document object.  The error was '" + error.description() + "'.");
    }
  }
  // Follows by-reference variants down to the innermost one, so that a database opened below is
  // written where the caller will read it. db itself must not be null.
  VARIANT* target = db;
  while (target->vt == (VT_BYREF | VT_VARIANT)) target = target->pvarVal;
  std::shared_ptr<dao::Database> database;
  if (target->vt == VT_DISPATCH && target->pdispVal) {
    database = dao::databaseOf(target->pdispVal);
  } else {
    const auto chosen = ui::dialogs().openFile(
        {.title = "", .filter = "", .defaultExtension = ".mdb", .fileName = "*.mdb", .mustExist = true});
    try {
      // A cancelled dialog passes "*.mdb" on to OpenDatabase; an exception from the open shows the
      // message and returns false with the caller's variant untouched.
      database = dao::DBEngine::instance().OpenDatabase(chosen.value_or("*.mdb"));
    } catch (const std::exception& error) {
      ui::msgBox(std::string("Could not open database.  Error was '") + error.what() + "'");
      return false;
    }
    // The plain assignment that follows would not release the old content, so it is cleared first.
    // Detach then hands the reference to the caller's variant, so the temporary does not release
    // it.
    VariantClear(target);
    *target = com::Variant(static_cast<IDispatch*>(dao::automationOf(database).get())).Detach();
  }
  std::string name, description;
  const com::Variant given(docName);
  // Only a missing or Empty argument opens the name dialog. A given zero-length string skips it
  // and ends at the message about a valid name.
  if (given.isMissing() || given.isEmpty()) {
    if (!DocNameForm::GetDocName(name, description, surface_.get())) return false;
  } else {
    name = given.changedTo(VT_BSTR).toString();
  }
  if (name.empty()) {
    ui::msgBox("You must enter a valid name for this document.  Action aborted.");
    return false;
  }
  com::ComPtr<IEDoc> doc;
  try {
    doc = com::createObject<IEDoc>("Spectrel.EDoc");
  } catch (const com::ComError& error) {
    ui::msgBox("Unable to create a Document.  The error was '" + error.description() + "'.");
    return false;
  }
  // Done only now that the new object exists, so the failures above leave the former document on
  // the chart.
  unhookDocFromChart();
  if (current_) setCSpectrum(nullptr);
  cdoc_ = doc;
  // The first property that fails skips the ones after it, yet the document stays installed and
  // the result is still true. IsDirty comes last; it is what makes askToSaveOnExit ask about this
  // document.
  skipFailure([&] {
    COM_CHECK(doc->put_DocName(com::Bstr(name)));
    COM_CHECK(doc->put_DocDescription(com::Bstr(description)));
    COM_CHECK(doc->put_DocDate(vb::Now()));
    COM_CHECK(doc->put_DocPath(com::Bstr(database ? database->Name() : std::string())));
    COM_CHECK(doc->put_IsDirty(VARIANT_TRUE));
  });
  return true;
}

// Asks only when a document is present and its IsDirty flag is set. An answer other than Yes drops
// the changes.
void ViewCtlObject::askToSaveOnExit() {
  if (!cdoc_ || !flag(get(cdoc_.get(), &IEDoc::get_IsDirty))) return;
  const auto answer =
      ui::msgBox("You have an active spectrum within the current document.  Would you like to save it before exiting?",
                 ui::vbYesNo | ui::vbQuestion);
  if (answer != ui::vbYes) return;
  const std::string prefix = docPrefix_.type() == VT_BSTR ? docPrefix_.toString() : std::string();
  try {
    // Just these two spellings lead to the in-place save; "raw", another prefix or a value that is
    // not a string goes to the document control.
    if (prefix == "RAW" || prefix == "Raw") {
      saveCDocINPlace(nullptr);
      return;
    }
    // An analysis is saved by the document control, as its own save does it.
    auto* documentControl = dynamic_cast<DocumentControlPeer*>(documentControls().current());
    // The cast gives null when no peer is registered or it has another type. That case and a false
    // result from SaveAnalysis end in the same message.
    if (!documentControl || !documentControl->SaveAnalysis(cdoc_.get()))
      ui::msgBox("The analysis document was not saved: no document control is linked to this viewer.", ui::vbCritical);
  } catch (const std::exception& error) {
    ui::msgBox(std::string("The document was not saved: ") + error.what(), ui::vbCritical);
  }
}

void ViewCtlObject::zoomToolClicked() {
  setViewMode("Z");
  if (surface_) surface_->arrange();
}

void ViewCtlObject::clear() {
  unloadForAnotherMode("frmElementList");
  unhookDocFromChart();
  // The zoom mode takes the document that is left, not the one let go.
  zoomToolClicked();
  // unhookDocFromChart resets the chart only when there was a document, so the chart is reset here
  // for the case without one.
  resetToPlaceholders(*graph1_);
  setCSpectrum(nullptr);
  graph1_->undoZoom();
}

// Lets the document and current spectrum go but, unlike clear, keeps the view mode and zoom, and
// raises the change event only if a spectrum was current.
void ViewCtlObject::docClear() {
  unhookDocFromChart();
  if (current_) setCSpectrum(nullptr);
}

com::Variant ViewCtlObject::getDocName() {
  if (!cdoc_) return com::Variant("");
  return com::Variant(com::Bstr::attach(get(cdoc_.get(), &IEDoc::get_DocName)));
}

com::Variant ViewCtlObject::currentDocDBname() { return com::Variant(""); }
com::Variant ViewCtlObject::setCurrentDatabase() { return com::Variant(""); }

// Reports a change from the given spectrum to the current one without altering current_; spec must
// point to a valid pointer, which may hold null.
void ViewCtlObject::el_spectrumChange_(ISpectrumDataset** spec) { raiseSpectrumChanged(*spec, current_.get()); }
// Raises the list event for the present state, so hosts can rebuild their lists; a handler may
// change the cycle.
void ViewCtlObject::updateDocList() { raiseListChanged(current_.get(), ccycle_, true); }
void ViewCtlObject::upDateSpecList() { raiseListChanged(current_.get(), ccycle_, true); }

// The release.

void ViewCtlObject::unhookDocFromChart() {
  // Works from the outside in: document annotations, then for each dataset its annotations, groups
  // and peaks, then the dataset's own drawing object. Objects that hold counted references to each
  // other in a ring are never freed by the counts alone, so the members are cleared explicitly.
  // Nearly every step has its own skipFailure, so one broken object does not leave the rest bound.
  if (!cdoc_) return;
  com::ComPtr<IEDoc> doc = cdoc_;
  skipFailure([&] { unbindAnnotations(getObject(doc.get(), &IEDoc::get_Annotations).get(), {"GSControl"}); });
  forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    skipFailure([&] {
      unbindAnnotations(getObject(dataset.get(), &ISpectrumDataset::get_Annotations).get(),
                        {"Spec", "ParentAnnot", "parent"});
    });
    // Declared outside the skipped step because it is needed again after the groups and peaks have
    // been handled.
    com::ComPtr<IDispatch> binding;
    skipFailure([&] { binding = objectRefOf(dataset.get()); });
    clearMembers(binding.get(), {"Spec"});
    skipFailure([&] {
      auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
      for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g)
        skipFailure([&] {
          auto group = itemOf<ICompositionGroup>(groups.get(), g);
          com::ComPtr<IDispatch> groupBinding;
          // A group whose drawing object cannot be read still has its peaks visited; the same
          // holds for a peak and its annotations.
          skipFailure([&] { COM_CHECK(group->get_ObjectRef(groupBinding.out())); });
          clearMembers(groupBinding.get(), {"Spec", "gsc", "BackGrnd"});
          auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
          for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
            skipFailure([&] {
              auto peak = itemOf<IPeak>(peaks.get(), p);
              com::ComPtr<IDispatch> peakBinding;
              skipFailure([&] { COM_CHECK(peak->get_ObjectRef(peakBinding.out())); });
              clearMembers(peakBinding.get(), {"pk", "gsc", "Spec"});
              skipFailure([&] {
                unbindAnnotations(getObject(peak.get(), &IPeak::get_Annotations).get(),
                                  {"ParentAnnot", "parent", "Spec"});
              });
            });
        });
    });
    // The series, document and chart are cleared last, once the groups and peaks of this dataset
    // have been dealt with.
    clearMembers(binding.get(), {"lseries", "cdoc", "GSControl"});
  });
  skipFailure([&] {
    auto datasets = getObject(doc.get(), &IEDoc::get_Datasets);
    // Counts down because a removal shifts the later items. With A, B, C, removing item 1 makes B
    // the new item 1, so going on to item 2 would take C and miss B; removing 3, 2, 1 reaches
    // each.
    for (LONG d = countOf(datasets.get()); d >= 1; --d)
      skipFailure([&] { COM_CHECK(datasets->Remove(itemOf<ISpectrumDataset>(datasets.get(), d).get())); });
  });
  // current_ is not touched here and may still hold a dataset of this document, so callers clear
  // it themselves, as docClear and createDocument do.
  cdoc_.reset();
  skipFailure([&] { resetToPlaceholders(*graph1_); });
}

// Naming properties.

com::ComPtr<IPropertyList> ViewCtlObject::docProperties() const {
  // Needs a document: cdoc_ is not tested here, so the naming properties check for one or create
  // it first.
  return getObject(cdoc_.get(), &IEDoc::get_Properties);
}

// Sets an "isDirty" property on each dataset, adding it where absent. The document's own IsDirty
// flag, which askToSaveOnExit reads, is not set here.
void ViewCtlObject::markDatasetsDirty() {
  forEachDataset(cdoc_.get(), [](const com::ComPtr<ISpectrumDataset>& dataset) {
    PutElseAdd(getObject(dataset.get(), &ISpectrumDataset::get_Properties).get(), "isDirty", com::Variant(true));
  });
}

com::Bstr ViewCtlObject::dbpath() {
  if (!cdoc_) return com::Bstr("");
  return com::Bstr::attach(get(cdoc_.get(), &IEDoc::get_DocPath));
}

// The path is kept even without a document, so that writeProperties can store it and
// setExperimentName can later give it to a document whose path is empty.
void ViewCtlObject::setDbpath(std::string_view value) {
  storedDbPath_ = value;
  if (cdoc_) COM_CHECK(cdoc_->put_DocPath(com::Bstr(value)));
}

com::Bstr ViewCtlObject::experimentName() {
  if (!cdoc_) return com::Bstr("");
  com::Variant value;
  skipFailure([&] { value = GetPropertyOr(docProperties().get(), "Experiment", com::Variant("")); });
  com::Variant text;
  // A value that cannot be turned into text is answered as empty text, not as an error.
  return com::Bstr(SUCCEEDED(value.tryChange(VT_BSTR, text)) ? text.toString() : std::string());
}

// Ignored without a document, whereas setProjectName creates one. The three steps are skipped
// separately, so a failure to fill in the path does not stop the name from being stored or the
// datasets from being marked.
void ViewCtlObject::setExperimentName(std::string_view value) {
  if (!cdoc_) return;
  skipFailure([&] {
    if (com::Bstr::attach(get(cdoc_.get(), &IEDoc::get_DocPath)).str().empty())
      COM_CHECK(cdoc_->put_DocPath(com::Bstr(storedDbPath_)));
  });
  skipFailure([&] { PutElseAdd(docProperties().get(), "Experiment", com::Variant(value)); });
  skipFailure([&] { markDatasetsDirty(); });
}

com::Bstr ViewCtlObject::projectName() {
  if (!cdoc_) return com::Bstr("");
  com::Variant text;
  // The conversion is inside the skipped step, so a failed read and a failed conversion both leave
  // text empty and give an empty name.
  skipFailure([&] { text = GetPropertyOr(docProperties().get(), "Project", com::Variant("")).changedTo(VT_BSTR); });
  return com::Bstr(text.type() == VT_BSTR ? text.toString() : std::string());
}

// Creates a document when there is none. The steps share one skipFailure: if the name cannot be
// stored, the datasets are not marked, and the caller gets no error.
void ViewCtlObject::setProjectName(std::string_view value) {
  skipFailure([&] {
    if (!cdoc_) cdoc_ = com::createObject<IEDoc>("Spectrel.EDoc");
    SetProperty(docProperties().get(), com::Variant("Project"), com::Variant(value));
    markDatasetsDirty();
  });
}

com::Bstr ViewCtlObject::docDescription() {
  if (!cdoc_) return com::Bstr("");
  return com::Bstr::attach(get(cdoc_.get(), &IEDoc::get_DocDescription));
}

void ViewCtlObject::setDocDescription(std::string_view value) {
  // As with the project name, a missing document is created, and a failure ends the remaining
  // steps without reaching the caller.
  skipFailure([&] {
    if (!cdoc_) cdoc_ = com::createObject<IEDoc>("Spectrel.EDoc");
    COM_CHECK(cdoc_->put_DocDescription(com::Bstr(value)));
    markDatasetsDirty();
  });
}

}  // namespace viewer
