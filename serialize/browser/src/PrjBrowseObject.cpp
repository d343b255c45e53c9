/*
 * Fills the tree from a project database and turns clicks on it into events. Setting the database
 * checks and opens the file; fillList then has a new index scan it, and addUnit builds the nodes.
 * link ties both sides together: a node's tag is an id in nodeObjects_, and the index object's Tag
 * is the node. Clicks go from node to object, lookups by database id from object to node. Each
 * fill renews index_ and nodeObjects_, so ids hold only until the next one.
 */
#include "PrjBrowseObject.h"

#include <QApplication>

#include "EventArguments.h"
#include "NodeTexts.h"
#include "dao/DBEngine.h"
#include "schema/ProjectDatabase.h"
#include "ui/BusyCursor.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"

namespace serialize {
namespace {

using com::Variant;

// Reads a property through a pointer to its getter and returns the value as it came; a BSTR read
// this way still has to be freed by the caller.
template <class T, class I>
T get(I* object, HRESULT (I::*property)(T*)) {
  T value{};
  COM_CHECK((object->*property)(&value));
  return value;
}

template <class I>
std::string text(I* object, HRESULT (I::*property)(BSTR*)) {
  // attach takes over the string the getter allocated, so it is freed once its text is copied.
  return com::Bstr::attach(get(object, property)).str();
}

// The Tag of an index object.
template <class I>
Variant tagOf(I* object) {
  Variant tag;
  COM_CHECK(object->get_Tag(&tag));
  return tag;
}

// The result may be null although the call succeeded; rememberSelection uses that to test for a
// parent.
template <class T, class I>
com::ComPtr<T> object(I* owner, HRESULT (I::*property)(T**)) {
  com::ComPtr<T> value;
  COM_CHECK((owner->*property)(value.out()));
  return value;
}

std::string fillFailure(const std::string& database, const std::string& description) {
  return "An error occured while trying to access project database: " + database + ".  The error was '" + description +
         "'.";
}

}  // namespace

PrjBrowseObject::PrjBrowseObject()
    : window_(std::make_unique<BrowserWindow>()),
      index_(com::createObject<_MdbIndex>("Serdalon.MdbIndex")),
      events_(&addConnectionPoint(DIID___PrjBrowse)) {
  window_->nodeClicked = [this](NodeObject& node) { nodeClicked(node); };
  hostWindow({window_.get(), {}, {}, {}});
}

PrjBrowseObject::~PrjBrowseObject() {
  unhostWindow();
  closeDatabase();
}

com::ComPtr<Workspace> PrjBrowseObject::getVornWorkspace() {
  // Obtained on first use and kept for later databases. It can still be null after a call that
  // succeeded, so setCurrentDatabase checks it, and the next call asks again.
  if (!workspace_) COM_CHECK(com::createObject<_Veltrane>("Serdalon.Veltrane")->GetVeltraneWorkspace(workspace_.out()));
  return workspace_;
}

com::Bstr PrjBrowseObject::currentDatabase() { return com::Bstr(databaseName()); }

std::string PrjBrowseObject::databaseName() const {
  return database_ ? text(database_.get(), &Database::get_Name) : std::string();
}

void PrjBrowseObject::setCurrentDatabase(std::string_view path) {
  // An empty path means no database: the tree is emptied and the file is let go, without a scan.
  if (path.empty()) {
    window_->clearNodes();
    closeDatabase();
    return;
  }
  try {
    com::ComPtr<Workspace> workspace = getVornWorkspace();
    // No workgroup file was found or chosen.
    if (!workspace) vb::raise(vb::kObjectNotSet);
    // Read only first: a file that is no project database is refused before the open for writing
    // could change it.
    dao::DBEngine engine;
    RequireProjectDatabase(engine, path);
    com::ComPtr<Database> opened;
    COM_CHECK(workspace->OpenDatabase(com::Bstr(path), Variant::missing(), Variant::missing(), Variant::missing(),
                                      opened.out()));
    // The former database is closed only once the new one is open. If a step before this fails,
    // the catch block closes the former one, so after an error no database is current.
    closeDatabase();
    database_ = opened;
  } catch (const com::ComError& e) {
    window_->clearNodes();
    // This node gets no tag, so a click on it counts as a label click.
    window_->addNode(nullptr, "Error scanning file");
    closeDatabase();
    // Keeps the code and source of the error and adds the path to its description, so the caller
    // learns which file failed.
    throw com::ComError(e.hr(), "Error scanning file '" + std::string(path) + "': " + e.description(), e.source());
  }
  // Outside the try block, because fillList reports its own failures in a message box and not by
  // an error to the caller.
  fillList();
}

void PrjBrowseObject::closeDatabase() {
  if (database_) database_->Close();
  database_.reset();
}

bool PrjBrowseObject::showIndividualSpectra() { return showIndividualSpectra_; }

void PrjBrowseObject::setShowIndividualSpectra(bool newVal) {
  if (newVal == showIndividualSpectra_) return;
  showIndividualSpectra_ = newVal;
  if (database_) fillList();
}

// A database whose fill fails is closed at once: nothing holds the file it refused.
com::Variant PrjBrowseObject::fillList() {
  try {
    fill();
  } catch (const com::ComError& e) {
    // The name is read before the close, since databaseName() is empty without a database.
    const std::string name = databaseName();
    closeDatabase();
    ui::msgBox(fillFailure(name, e.description()), ui::vbOKOnly);
  }
  return {};
}

void PrjBrowseObject::fill() {
  // A new index and an empty list come first, so ids start at 1 again and do not mix with those of
  // the previous fill.
  index_ = com::createObject<_MdbIndex>("Serdalon.MdbIndex");
  nodeObjects_.Clear();
  // Without a database the tree stays empty: nothing to scan.
  if (!database_) {
    window_->clearNodes();
    return;
  }
  ui::BusyCursor busy;
  COM_CHECK(index_->ScanFile(com::Bstr(databaseName())));
  // Made before the tree is cleared, so the empty state in between is not painted. Its destructor
  // ends the batch on the early return and on an error too.
  BrowserWindow::Batch batch(*window_);
  window_->clearNodes();
  auto units = object(index_.get(), &_MdbIndex::get_RawDocuments);
  const LONG count = get(units.get(), &_MdbRawDataUnitCollection::get_Count);
  if (count == 0) {
    window_->addNode(nullptr, "<No data>");
    return;
  }
  // The project node being filled and its name; addUnit takes both by reference and changes them
  // when a new project starts.
  NodeObject* projectNode = nullptr;
  std::string project;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<_MdbRawDataUnit> unit;
    COM_CHECK(units->get_Item(Variant(i), unit.out()));
    addUnit(unit.get(), projectNode, project);
  }
}

// Consecutive units of one project share its node, named after the first of them.
void PrjBrowseObject::addUnit(_MdbRawDataUnit* unit, NodeObject*& projectNode, std::string& project) {
  const std::string unitProject = text(unit, &_MdbRawDataUnit::get_Project);
  // Only the latest project node is compared. Units of "Alpha", " alpha ", "Beta" and "Alpha" in
  // this order give three nodes: Alpha with two units, Beta, and Alpha again.
  if (!projectNode || !sameProject(unitProject, project)) {
    projectNode = &window_->addNode(nullptr, projectLabel(unitProject));
    project = unitProject;
  }
  // Each unit gets an experiment node of its own, even when names repeat. Like the project node it
  // has no tag, so it acts as a label.
  NodeObject& experiment = window_->addNode(projectNode, experimentLabel(text(unit, &_MdbRawDataUnit::get_Experiment)));
  NodeObject& raw = window_->addNode(&experiment, "Raw Data");
  link(raw, unit);
  if (showIndividualSpectra_) addSpectra(raw, object(unit, &_MdbRawDataUnit::get_Spectra).get());
  auto children = object(unit, &_MdbRawDataUnit::get_Children);
  const LONG count = get(children.get(), &_MdbDatasetUnitCollection::get_Count);
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<_MdbDatesetUnit> document;
    COM_CHECK(children->get_Item(Variant(i), document.out()));
    NodeObject& node = window_->addNode(&experiment, text(document.get(), &_MdbDatesetUnit::get_DocName));
    link(node, document.get());
    if (showIndividualSpectra_) addSpectra(node, object(document.get(), &_MdbDatesetUnit::get_Spectra).get());
  }
}

void PrjBrowseObject::addSpectra(NodeObject& parent, _MdbSpectrumCollection* spectra) {
  const LONG count = get(spectra, &_MdbSpectrumCollection::get_Count);
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<_MdbSpectrumDataset> spectrum;
    COM_CHECK(spectra->get_Item(Variant(i), spectrum.out()));
    _MdbSpectrumDataset* s = spectrum.get();
    // The position i serves only spectra without a name: the second one is then labelled
    // "Region2".
    NodeObject& node = window_->addNode(
        &parent,
        spectrumLabel(text(s, &_MdbSpectrumDataset::get_SpectrumName), i, get(s, &_MdbSpectrumDataset::get_lbe),
                      get(s, &_MdbSpectrumDataset::get_ww), get(s, &_MdbSpectrumDataset::get_npts)));
    link(node, s);
  }
}

// The node's tag is the object's id; the object's tag is the node.
template <class I>
void PrjBrowseObject::link(NodeObject& node, I* object) {
  // The node stores a number and not the object, so it holds no reference to it; nodeObjects_
  // keeps the object alive.
  node.setTag(Variant(nodeObjects_.Add(com::ComPtr<IDispatch>(object))));
  COM_CHECK(object->putref_Tag(Variant(static_cast<IDispatch*>(static_cast<INode*>(&node)))));
}

// Turns a click into one event. A tag leads to the object, whose interfaces are tried in turn, and
// the first match fires its event and returns.
void PrjBrowseObject::nodeClicked(NodeObject& node) {
  ObjectArgument<INode> theNode(&node);
  TextArgument dbname(databaseName());
  const Variant& tag = node.tagValue();
  if (!tag.isEmpty()) {
    com::ComPtr<IDispatch> object = nodeObjects_.Fetch(tag.toLong());
    if (auto raw = object.query<_MdbRawDataUnit>()) {
      ObjectArgument<_MdbRawDataUnit> req(raw.get());
      __PrjBrowseFire::RawNodeClicked(*events_, theNode.ref(), req.ref(), dbname.ref());
      return;
    }
    if (auto document = object.query<_MdbDatesetUnit>()) {
      ObjectArgument<_MdbDatesetUnit> req(document.get());
      __PrjBrowseFire::DredNodeClicked(*events_, theNode.ref(), req.ref(), dbname.ref());
      return;
    }
    if (auto spectrum = object.query<_MdbSpectrumDataset>()) {
      ObjectArgument<_MdbSpectrumDataset> req(spectrum.get());
      __PrjBrowseFire::SpectrumNodeClicked(*events_, theNode.ref(), req.ref(), dbname.ref());
      return;
    }
  }
  // Reached by nodes without a tag, such as projects, experiments and "<No data>".
  __PrjBrowseFire::LabelNodeClicked(*events_, theNode.ref(), dbname.ref());
}

// Finds the unit in the index, goes through its Tag to the node and selects it. The result is true
// or an error, never false.
bool PrjBrowseObject::selectLoadDatasetUnit(LONG* docId) {
  com::ComPtr<_MdbDatesetUnit> unit;
  COM_CHECK(index_->LookupDatasetUnitById(*docId, unit.out()));
  NodeObject& node = nodeIn(tagOf(unit.get()));
  window_->select(node);
  ObjectArgument<INode> theNode(&node);
  ObjectArgument<_MdbDatesetUnit> req(unit.get());
  TextArgument dbname(databaseName());
  // Selecting a node from code does not emit itemClicked, so the event a click would cause is
  // fired here; the pane needs it to enable its load buttons.
  __PrjBrowseFire::DredNodeClicked(*events_, theNode.ref(), req.ref(), dbname.ref());
  return true;
}

// The object behind the selected node. No selection, a label node and an error while looking all
// give null.
com::ComPtr<IDispatch> PrjBrowseObject::mdbSelection() {
  try {
    NodeObject* node = window_->selectedNode();
    if (!node || node->tagValue().isEmpty()) return nullptr;
    return nodeObjects_.Fetch(node->tagValue().toLong());
  } catch (const std::exception&) { return nullptr; }
}

// Every refresh tries to restore the selection, whatever the argument says.
void PrjBrowseObject::refresh(bool) {
  std::optional<Remembered> selection;
  try {
    // Has to come before fillList, which drops the objects the selection is read from. Only a kind
    // and a database id are carried over to the new tree.
    selection = rememberSelection();
  } catch (const std::exception&) {
    // Nothing to reselect.
  }
  fillList();
  try {
    if (selection) reselect(*selection);
  } catch (const std::exception&) {
    // The object is gone from the database.
  }
}

// The selected node's object, or that of the first node with one down its first children.
std::optional<PrjBrowseObject::Remembered> PrjBrowseObject::rememberSelection() const {
  // With a project node selected, the walk goes by its first experiment to "Raw Data", the first
  // node with a tag, so the raw unit is what gets selected after the refresh. A node without
  // children, such as "<No data>", ends the walk with nothing to remember.
  QTreeWidgetItem* item = window_->tree().currentItem();
  while (item && window_->nodeOf(item)->tagValue().isEmpty()) item = item->child(0);
  if (!item) return std::nullopt;
  com::ComPtr<IDispatch> shown = nodeObjects_.Fetch(window_->nodeOf(item)->tagValue().toLong());
  if (auto raw = shown.query<_MdbRawDataUnit>())
    return Remembered{Remembered::RawUnit, get(raw.get(), &_MdbRawDataUnit::get_id)};
  if (auto document = shown.query<_MdbDatesetUnit>())
    return Remembered{Remembered::Document, get(document.get(), &_MdbDatesetUnit::get_id)};
  if (auto spectrum = shown.query<_MdbSpectrumDataset>()) {
    const LONG id = get(spectrum.get(), &_MdbSpectrumDataset::get_id);
    // The index looks up spectra of documents and of raw units by separate calls, so the kind of
    // parent is remembered with the id.
    if (object(spectrum.get(), &_MdbSpectrumDataset::get_ParentDataUnit))
      return Remembered{Remembered::DocSpectrum, id};
    if (object(spectrum.get(), &_MdbSpectrumDataset::get_ParentRawDataUnit))
      return Remembered{Remembered::RawSpectrum, id};
  }
  return std::nullopt;
}

// Looks the remembered id up in the new index and follows the object's Tag to its new node. It
// only selects the node and fires no event.
void PrjBrowseObject::reselect(const Remembered& selection) {
  Variant tag;
  switch (selection.kind) {
    case Remembered::RawUnit: {
      com::ComPtr<_MdbRawDataUnit> unit;
      COM_CHECK(index_->LookupRawDatasetUnitById(selection.id, unit.out()));
      tag = tagOf(unit.get());
      break;
    }
    case Remembered::Document: {
      com::ComPtr<_MdbDatesetUnit> unit;
      COM_CHECK(index_->LookupDatasetUnitById(selection.id, unit.out()));
      tag = tagOf(unit.get());
      break;
    }
    case Remembered::DocSpectrum:
    case Remembered::RawSpectrum: {
      com::ComPtr<_MdbSpectrumDataset> spectrum;
      COM_CHECK(selection.kind == Remembered::DocSpectrum
                    ? index_->LookupDocSpectrumById(selection.id, spectrum.out())
                    : index_->LookupRawSpectrumById(selection.id, spectrum.out()));
      tag = tagOf(spectrum.get());
      break;
    }
  }
  // nodeIn raises an error if the tag holds no node that is still in the tree; refresh catches it
  // and leaves the selection alone.
  window_->select(nodeIn(tag));
}

}  // namespace serialize
