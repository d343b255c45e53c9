// The document control's documents: new, loaded from a unit, saved as an analysis, closed,
// and the stored data of the current project and experiment.
#include <algorithm>

#include "Access.h"
#include "DocCtlObject.h"
#include "DocNameForms.h"
#include "com/EventAdvice.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "viewer/Helpers.h"
#include "vb/Dates.h"
#include "vb/Errors.h"

namespace viewer {

// The serializer's and the index's questions, answered by the control.
class SerializerSink : public com::Object<com::Dual<__EDocSerializer2>> {
 public:
  // The control is held by plain pointer without a reference, so the sink must not be called once
  // the control is gone.
  explicit SerializerSink(DocCtlObject* control) : control_(control) {}
  HRESULT OnOverwrite(::Database*, IEDoc* doc, VARIANT_BOOL* overwrite) override {
    // The question runs inside com::boundary because a C++ exception must not cross a COM call
    // into the component that raised the event.
    return com::boundary(_DocCtl::iid, "DocCtl", [&] {
      control_->OnOverwrite(doc, overwrite);
      return S_OK;
    });
  }
  HRESULT OnUpdate(::Database* db, BSTR, VARIANT_BOOL* abort) override {
    return com::boundary(_DocCtl::iid, "DocCtl", [&] {
      control_->OnUpdate(db, abort);
      return S_OK;
    });
  }

 private:
  DocCtlObject* control_;
};

class IndexSink : public com::Object<com::Dual<__MdbIndex>> {
 public:
  explicit IndexSink(DocCtlObject* control) : control_(control) {}
  HRESULT OnUpdateDb(::Database* db, BSTR, VARIANT_BOOL* abort) override {
    return com::boundary(_DocCtl::iid, "DocCtl", [&] {
      control_->OnUpdate(db, abort);
      // The refusal is remembered here because the caller of the scan sees only a result code,
      // which by itself does not tell a refusal from a failure.
      if (*abort) aborted = true;
      return S_OK;
    });
  }
  // Set once and never cleared, so one sink serves one scan; loadDoc_ reads it when the scan
  // returns.
  bool aborted = false;

 private:
  DocCtlObject* control_;
};

namespace {

std::string textOf(BSTR text) { return std::string(com::view(text)); }

// The getter hands over a string that the caller owns; attaching it frees it once the text has
// been copied out.
std::string docText(IEDoc* doc, HRESULT (IEDoc::*property)(BSTR*)) {
  return com::Bstr::attach(get(doc, property)).str();
}

void addProperty(IPropertyList* list, const char* name, IDispatch* value) {
  COM_CHECK(list->Add(com::Bstr(name), com::Variant(value)));
}

// Doubles as a type test: null comes back for a null unit and for one without the interface, which
// is how the loader below tells the kinds of unit apart.
template <class Unit>
com::ComPtr<Unit> unitAs(IDispatch* unit) {
  return unit ? com::ComPtr<IDispatch>(unit).query<Unit>() : nullptr;
}

}  // namespace

void DocCtlObject::OnOverwrite(IEDoc* doc, VARIANT_BOOL* overwrite) {
  const std::string name = docText(doc, &IEDoc::get_DocName);
  *overwrite = ui::msgBox("Replace existing analysis " + name + "?", ui::vbOKCancel | ui::vbQuestion) == ui::vbOK
                   ? VARIANT_TRUE
                   : VARIANT_FALSE;
}

// The answer is turned round, since the event asks whether to abort: OK gives VARIANT_FALSE, and
// Cancel gives VARIANT_TRUE. A null database is named with empty text.
void DocCtlObject::OnUpdate(IDispatch* db, VARIANT_BOOL* abort) {
  const std::string name = db ? com::getProperty(db, "Name").toString() : std::string();
  const bool ok = ui::msgBox("The database file '" + name + "' is about to be updated. " +
                                 "Fields will be added and spectra marked obsolete will be deleted. Continue?",
                             ui::vbOKCancel | ui::vbQuestion, "Save current analysis") == ui::vbOK;
  *abort = ok ? VARIANT_FALSE : VARIANT_TRUE;
}

// Unsaved changes in the viewer's document are saved in place, without a question, before the new
// document replaces it. The names are then written to the control from the caller's own strings.
com::Variant DocCtlObject::newDoc(BSTR* dbpath, BSTR* project, BSTR* experiment, BSTR* comment) {
  linkHostViewer();
  if (document() && viewerDocDirty()) saveViewerDocInPlace();
  // The call below takes its strings by reference, so it gets copies and the caller's strings are
  // not exposed to it.
  com::Bstr path(textOf(*dbpath)), projectName(textOf(*project)), experimentName(textOf(*experiment)),
      description(textOf(*comment));
  BSTR args[] = {path.get(), projectName.get(), experimentName.get(), description.get()};
  COM_CHECK(cdoc_->NewDocObj(&args[0], &args[1], &args[2], &args[3]));
  writeProject(textOf(*project));
  writeExperiment(textOf(*experiment));
  setExpDesc(com::Variant(textOf(*comment)));
  lastRunDateTxt_ = vb::DateText(vb::Now());
  // Cleared after the names are written, so that an edit mark raised by those writes does not
  // outlast them.
  ProjNameEdited = false;
  ExpNameEdited = false;
  return {};
}

// Finds the raw unit of the project and experiment and hands it to the common loader below. False
// means that the user refused the update, that no such unit exists or that an error was shown;
// true means only that the unit was handed on, since a viewer that is acquiring still takes no
// document.
bool DocCtlObject::loadDoc_(BSTR* dbname, BSTR* ProjName, BSTR* Expname, BSTR*) {
  try {
    auto database = dao::DBEngine::instance().OpenDatabase(textOf(*dbname));
    const com::ComPtr<::Database> automation = dao::automationOf(database);
    auto index = com::createObject<_MdbIndex>("Serdalon.MdbIndex");
    auto sink = com::make<IndexSink>(this);
    com::ComPtr<_MdbRawDataUnit> unit;
    {
      // The sink is connected for this block only, so the index can ask its question during the
      // scan and not during the lookup that follows.
      com::EventAdvice asking(index.get(), DIID___MdbIndex, static_cast<__MdbIndex*>(sink.get()));
      // Only the experiment asked for is indexed, on the database opened here: the cost does not
      // grow with the file, and nothing else is opened for it.
      const HRESULT scanned = index->ScanExperiment(automation.get(), *ProjName, *Expname);
      // The refusal is tested before the result code: a scan the user stopped ends quietly,
      // whatever code it returns, instead of showing an error box.
      if (sink->aborted) return false;
      COM_CHECK(scanned);
    }
    COM_CHECK(index->LookupRawDatasetUnitByProjExp(*ProjName, *Expname, unit.out()));
    index.reset();
    // Done before the unit is tested, so a lookup that finds nothing clears a loaded DP as well.
    if (cdoc_ && flag(get(cdoc_.get(), &_ViewCtl::IsDPloaded))) COM_CHECK(cdoc_->ClearDP());
    if (!unit) return false;
    IDispatch* db = automation.get();
    VARIANT_BOOL replace = VARIANT_TRUE;
    justForTestingShouldGoAway(&db, unit.get(), &replace);
    return true;
  } catch (const std::exception& error) {
    // The error is dealt with here, so the thread's COM error object is cleared and a later call
    // cannot report it as its own.
    SetErrorInfo(0, nullptr);
    ui::msgBox(error.what(), ui::vbExclamation);
    return false;
  }
}

// Loads any of three kinds of unit: a whole analysis, a whole raw unit, or one spectrum of either.
// Each branch sets rawUnit, the source of the names and comment shown later, while dataUnit is set
// only when an analysis is involved. An object of no known kind leaves doc null, and the method
// ends.
void DocCtlObject::justForTestingShouldGoAway(IDispatch** db, IDispatch* mdbUnit, VARIANT_BOOL* replace) {
  // Asked before anything is loaded, while the current document is still there to save. Answering
  // No does not stop the load.
  AskSaveChanges();
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  auto database = com::ComPtr<IDispatch>(*db).query<::Database>();
  if (!database) vb::raise(vb::kTypeMismatch);
  com::ComPtr<_MdbRawDataUnit> rawUnit;
  com::ComPtr<_MdbDatesetUnit> dataUnit;
  com::ComPtr<IEDoc> doc;
  // An empty value where a spectrum id could go makes the serializer calls for the whole unit; the
  // single-spectrum branch passes an id instead.
  const com::Variant whole;
  if (auto unit = unitAs<_MdbDatesetUnit>(mdbUnit)) {
    dataUnit = unit;
    rawUnit = getObject(unit.get(), &_MdbDatesetUnit::get_parent);
    COM_CHECK(serializer->LoadDataUnit(database.get(), get(unit.get(), &_MdbDatesetUnit::get_id), whole, doc.out()));
    // This property is what saveAnalysis looks for when it decides to write over an analysis
    // without asking for a name. The single-spectrum branch does not set it, so saving one
    // spectrum cannot replace the analysis it came from.
    addProperty(getObject(doc.get(), &IEDoc::get_Properties).get(), "DataUnit", dataUnit.get());
  } else if (auto raw = unitAs<_MdbRawDataUnit>(mdbUnit)) {
    rawUnit = raw;
    COM_CHECK(serializer->LoadRawUnit(database.get(), get(raw.get(), &_MdbRawDataUnit::get_id), whole, doc.out()));
    AddDepthProfileAreas(doc.get());
  } else if (auto spectrum = unitAs<_MdbSpectrumDataset>(mdbUnit)) {
    rawUnit = getObject(spectrum.get(), &_MdbSpectrumDataset::get_ParentRawDataUnit);
    auto parent = getObject(spectrum.get(), &_MdbSpectrumDataset::get_ParentDataUnit);
    const com::Variant id(get(spectrum.get(), &_MdbSpectrumDataset::get_id));
    // A spectrum of an analysis shows its analysis's name, but the document is not that analysis.
    dataUnit = parent;
    // A spectrum without a parent analysis is raw and is loaded through its raw unit.
    if (!parent)
      COM_CHECK(serializer->LoadRawUnit(database.get(), get(rawUnit.get(), &_MdbRawDataUnit::get_id), id, doc.out()));
    else
      COM_CHECK(serializer->LoadDataUnit(database.get(), get(parent.get(), &_MdbDatesetUnit::get_id), id, doc.out()));
  }
  if (!doc) return;
  if (rawUnit) {
    // The raw unit is recorded on each dataset as well as on the document, so either can lead back
    // to it.
    forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
      addProperty(getObject(spec.get(), &ISpectrumDataset::get_Properties).get(), "RawDataUnit", rawUnit.get());
    });
    addProperty(getObject(doc.get(), &IEDoc::get_Properties).get(), "RawDataUnit", rawUnit.get());
  }
  // A viewer that acquires takes no document: nothing here may change its names.
  if (viewerScanning()) return;
  IEDoc* loaded = doc.get();
  com::Variant ignored;
  COM_CHECK(cdoc_->ToviTryLoadDoc(&loaded, replace, &ignored));
  if (window_) window_->Scanlist->setEnabled(true);
  // The viewer gets this flag by pointer and may change it. If it comes back false, or there is no
  // raw unit, the names on the control stay as they were.
  if (!rawUnit || *replace == VARIANT_FALSE) return;
  const std::string comment = com::Bstr::attach(get(rawUnit.get(), &_MdbRawDataUnit::get_Comment)).str();
  writeProject(com::Bstr::attach(get(rawUnit.get(), &_MdbRawDataUnit::get_Project)).str());
  writeExperiment(com::Bstr::attach(get(rawUnit.get(), &_MdbRawDataUnit::get_Experiment)).str());
  setExpDesc(com::Variant(comment));
  COM_CHECK(cdoc_->put_DocDescription(com::Bstr(comment)));
  // Cleared after the description has been written, so filling in loaded data does not count as an
  // edit that needs saving.
  COM_CHECK(cdoc_->put_DocDirty(VARIANT_FALSE));
  if (!dataUnit) {
    if (window_) window_->AnalysisNameTxt->setText("Raw data");
    // The control shows "Raw data", while the document itself already carries the next free
    // analysis name for a later save.
    COM_CHECK(doc->put_DocName(com::Bstr(NextAnalysisName(rawUnit.get()))));
  } else if (window_) {
    window_->AnalysisNameTxt->setText(
        QString::fromStdString(com::Bstr::attach(get(dataUnit.get(), &_MdbDatesetUnit::get_DocName)).str()));
  }
}

void DocCtlObject::AddDepthProfileAreas(IEDoc* doc) {
  // The areas are an extra: a failure part way keeps those already added and lets the document
  // load go on.
  skipFailure([&] {
    const com::Variant type = GetPropertyOr(getObject(doc, &IEDoc::get_Properties).get(), "DocType", com::Variant(0));
    // Only the last two digits of the type count: 1 and 101 both leave 1 and go on, while 102
    // leaves 2 and stops. A missing DocType counts as 0 and stops too.
    if (type.changedTo(VT_I4).lVal % 100 != 1) return;
    auto datasets = getObject(doc, &IEDoc::get_Datasets);
    const LONG count = countOf(datasets.get());
    for (LONG i = 1; i <= count; ++i) {
      auto spec = itemOf<ISpectrumDataset>(datasets.get(), i);
      // Points are counted from zero, so a spectrum of 5 points gives 4, and the area starts and
      // ends on that last point.
      const LONG last = get(spec.get(), &ISpectrumDataset::get_Npts) - 1;
      com::ComPtr<IPeak> area;
      COM_CHECK(spec->AddAreaPeak(last, last, 0, 2, BckShirley, VARIANT_FALSE, area.out()));
    }
  });
}

// Counting starts after the number of existing analyses, so gaps are not filled again. With DR1
// and DR3 present, n is 2, DR3 is tried first and found taken, and the result is DR4. Names are
// compared in lower case, so "dr3" takes DR3 as well.
std::string DocCtlObject::NextAnalysisName(_MdbRawDataUnit* rawUnit) {
  auto children = getObject(rawUnit, &_MdbRawDataUnit::get_Children);
  const LONG n = countOf(children.get());
  std::vector<std::string> taken;
  for (LONG i = 1; i <= n; ++i) {
    auto child = itemOf<_MdbDatesetUnit>(children.get(), i);
    taken.push_back(ui::lowerCase(com::Bstr::attach(get(child.get(), &_MdbDatesetUnit::get_DocName)).str()));
  }
  // The first free name from n + 1 on.
  for (LONG k = n + 1;; ++k) {
    const std::string name = "DR" + std::to_string(k);
    if (std::find(taken.begin(), taken.end(), ui::lowerCase(name)) == taken.end()) return name;
  }
}

LONG DocCtlObject::toviSaveCurrentDoc(VARIANT* saveAs) {
  com::Variant given;
  // Follows a by-reference argument to its value, so the tests below work the same for both ways
  // of passing it. A null pointer leaves the value empty, which means a plain save.
  if (saveAs) COM_CHECK(VariantCopyInd(&given, saveAs));
  const bool as = !given.isEmpty() && !given.isMissing() && given.changedTo(VT_BOOL).toBool();
  return saveAnalysis(as, document());
}

LONG DocCtlObject::toviSaveCurrentDocAs() { return saveAnalysis(true, document()); }

bool DocCtlObject::SaveAnalysis(IEDoc* doc) {
  saveAnalysis(false, doc);
  return true;
}

// A plain save of a document loaded from an analysis writes over that analysis; any other save
// asks for a name first. The result is the serializer's, or 0 when the name prompt is cancelled.
LONG DocCtlObject::saveAnalysis(bool saveAs, com::ComPtr<IEDoc> doc) {
  if (!doc) vb::raise(vb::kObjectNotSet);
  m_ser = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  auto sink = com::make<SerializerSink>(this);
  // Connected until the method returns, so the serializer can ask about overwriting or updating
  // while it saves.
  com::EventAdvice asking(m_ser.get(), DIID___EDocSerializer2, static_cast<__EDocSerializer2*>(sink.get()));
  std::string path = docText(doc.get(), &IEDoc::get_DocPath);
  // A document that has not come from a database has no path and goes to the default one.
  if (path.empty()) path = defaultDataDir_;
  auto database = dao::DBEngine::instance().OpenDatabase(path);
  const std::string entryName = docText(doc.get(), &IEDoc::get_DocName);
  auto properties = getObject(doc.get(), &IEDoc::get_Properties);
  com::Variant dataUnitEntry;
  const bool hasDataUnit = TryGetProperty(properties.get(), "DataUnit", dataUnitEntry);
  // A property that is not an object, or not an analysis unit, counts as no analysis, and the save
  // asks for a name.
  auto dataUnit =
      hasDataUnit && dataUnitEntry.type() == VT_DISPATCH ? unitAs<_MdbDatesetUnit>(dataUnitEntry.pdispVal) : nullptr;
  LONG result = 0;
  bool saved = false;
  if (!saveAs && dataUnit) {
    // The save runs under the name the analysis was loaded with, even if the document's name has
    // changed since; the name it had on entry is put back below.
    const com::Bstr loadedName = com::Bstr::attach(get(dataUnit.get(), &_MdbDatesetUnit::get_DocName));
    COM_CHECK(doc->put_DocName(loadedName.get()));
    COM_CHECK(m_ser->SaveEdoc(dao::automationOf(database).get(), doc.get(), &result));
    saved = true;
  } else {
    std::string name = entryName;
    if (GetEdocNameForm::GetEdocName(name, nullptr)) {
      COM_CHECK(doc->put_DocName(com::Bstr(name)));
      COM_CHECK(m_ser->SaveEdoc(dao::automationOf(database).get(), doc.get(), &result));
      saved = true;
    }
  }
  m_ser.reset();
  const std::string savedName = docText(doc.get(), &IEDoc::get_DocName);
  if (window_) window_->AnalysisNameTxt->setText(QString::fromStdString(savedName));
  // The box shows the name saved under, while the document gets back the one it came with. If
  // "DR2" is saved as "Final", the box reads "Final" and the document is DR2 again. Names that
  // differ only in case count as equal, and then nothing is put back.
  if (!ui::equalNoCase(savedName, entryName)) {
    COM_CHECK(doc->put_DocName(com::Bstr(entryName)));
    // Saved under another name: the loaded analysis is no longer this document's, so a
    // later plain save cannot write over it.
    if (saved && result > 0 && hasDataUnit) COM_CHECK(properties->Remove(com::Variant("DataUnit")));
  }
  // A cancelled or fruitless save leaves the result at 0 and the document dirty, so the user is
  // asked again later.
  if (result > 0 && cdoc_) COM_CHECK(cdoc_->put_DocDirty(VARIANT_FALSE));
  return result;
}

// True means that the user chose to save; false covers both an unchanged document and the answer
// No.
bool DocCtlObject::AskSaveChanges() {
  if (!viewerDocDirty()) return false;
  if (ui::msgBox("The current analysis has been changed.  Would you like to save it?", ui::vbYesNo | ui::vbQuestion) !=
      ui::vbYes)
    return false;
  saveAnalysis(false, document());
  return true;
}

void DocCtlObject::closeDocPolitely() {
  AskSaveChanges();
  closeDoc();
}

void DocCtlObject::closeDoc() {
  if (cdoc_) COM_CHECK(cdoc_->Clear());
  if (window_) {
    // Both flags are up only while the boxes are emptied, so code reacting to the text changes can
    // tell that they were made here.
    SettingProjName = SettingExpName = true;
    for (ui::TextBox* box : {window_->ProjNameTxt, window_->ExpNameTxt, window_->ExpDescTxt, window_->AnalysisNameTxt})
      box->clear();
    SettingProjName = SettingExpName = false;
  }
  sheet_.MaxRows(0);
}

// Answers 0 without opening a database when there is no document or it has no path. The question
// uses the names on the control, which may differ from those the document was loaded with.
LONG DocCtlObject::curDocExist() {
  auto doc = document();
  if (!doc) return 0;
  const std::string path = docText(doc.get(), &IEDoc::get_DocPath);
  if (path.empty()) return 0;
  auto database = dao::DBEngine::instance().OpenDatabase(path);
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  LONG result = 0;
  COM_CHECK(serializer->CurDocExist(dao::automationOf(database).get(), com::Bstr(projectText()),
                                    com::Bstr(experimentText()), &result));
  return result;
}

void DocCtlObject::killCurrentDoc() {
  if (auto doc = document()) {
    std::string source = docText(doc.get(), &IEDoc::get_DocPath);
    // A document without a path is looked for in the host's current project.
    if (source.empty()) source = com::getProperty(miParent_.get(), "CurrentProject").toString();
    // The serializer's refusal ("Reduced data present") reaches the host.
    com::Variant sourceArg(source);
    com::Bstr project(projectText()), experiment(experimentText());
    BSTR projectArg = project.get(), experimentArg = experiment.get();
    com::Variant ignored;
    COM_CHECK(cdoc_->KillExperiment(&sourceArg, &projectArg, &experimentArg, &ignored));
  }
  // Cleared even when there was no document to delete, but not when the deletion raises an error.
  ProjNameEdited = false;
}

}  // namespace viewer
