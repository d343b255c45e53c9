// Live data of an acquisition: counts pushed into the current spectrum, the recovery file,
// the scanning markers and the in-place save.
#include <climits>
#include <exception>
#include <filesystem>

#include "Access.h"
#include "MarkerObject.h"
#include "ScanListUtils.h"
#include "SpectrumObject.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "interfaces/Serdalon.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"
#include "viewer/RecoveryFile.h"

namespace viewer {
namespace {

// The one-dimensional array a variant holds, through any references.
SAFEARRAY* arrayOf(const VARIANT* value) {
  while (value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  if ((value->vt & VT_ARRAY) == 0) vb::raise(vb::kTypeMismatch);
  SAFEARRAY* array = (value->vt & VT_BYREF) ? *value->pparray : value->parray;
  if (!array || array->cDims != 1) vb::raise(vb::kTypeMismatch);
  return array;
}

// Element k (from the lower bound) as a count.
LONG countAt(SAFEARRAY* array, LONG lower, LONG k) {
  VARTYPE type = VT_EMPTY;
  COM_CHECK(SafeArrayGetVartype(array, &type));
  const LONG index = lower + k;
  VARIANT element{};
  if (type == VT_VARIANT) {
    COM_CHECK(SafeArrayGetElement(array, &index, &element));
    com::Variant owned;
    owned.attach(element);
    return owned.changedTo(VT_I4).lVal;
  }
  if (type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN) vb::raise(vb::kTypeMismatch);
  element.vt = type;
  COM_CHECK(SafeArrayGetElement(array, &index, &element.llVal));
  return com::Variant(element).changedTo(VT_I4).lVal;
}

[[noreturn]] void noCurrentSpectrum() { throw com::vbError(10505, "Plotwise", "No current spectrum identified"); }

}  // namespace

double ViewCtlObject::upData(VARIANT* buf, LONG* start, LONG* cnt) {
  if (!current_) noCurrentSpectrum();
  ISpectrumDataset& spectrum = *current_;
  SAFEARRAY* array = arrayOf(buf);
  LONG lower = 0, upper = 0;
  COM_CHECK(SafeArrayGetLBound(array, 1, &lower));
  COM_CHECK(SafeArrayGetUBound(array, 1, &upper));
  const LONG npts = get(&spectrum, &ISpectrumDataset::get_Npts);
  const bool scanned = flag(get(&spectrum, &ISpectrumDataset::get_IsScanned));
  // An unscanned spectrum takes one count more than cnt.
  const long long wanted = static_cast<long long>(*cnt) + (scanned ? 0 : 1);
  const long long available = static_cast<long long>(upper) - lower + 1;
  if (*start < 0 || *cnt < 0 || *start + wanted > npts || wanted > available) vb::raise(vb::kSubscriptOutOfRange);
  std::vector<LONG> block;
  block.reserve(static_cast<std::size_t>(wanted));
  for (LONG k = 0; k < wanted; ++k) block.push_back(countAt(array, lower, k));
  for (LONG k = 0; k < wanted; ++k) COM_CHECK(spectrum.put_DPoint(*start + k, block[k]));

  // The chart shows the block first, painted at once; the recovery file is written after it,
  // also when the chart fails.
  double result = 0;
  std::exception_ptr chartFailure;
  try {
    com::ComPtr<IDispatch> binding;
    COM_CHECK(spectrum.get_ObjectRef(binding.out()));
    if (!binding) {
      binding = SpectrumObject::bind(link(), &spectrum);
      graph1_->undoZoom();
    }
    result = com::callMethod(binding.get(), "DataUpdate").toDouble();
    graph1_->repaint();
    if (surface_) surface_->graph1().repaint();
  } catch (...) { chartFailure = std::current_exception(); }

  writeRecoveryOf(spectrum);
  if (chartFailure) std::rethrow_exception(chartFailure);
  return result;
}

void ViewCtlObject::writeRecoveryOf(ISpectrumDataset& spectrum) const {
  const LONG npts = get(&spectrum, &ISpectrumDataset::get_Npts);
  Recovery recovery{storedDbPath_, get(&spectrum, &ISpectrumDataset::get_ID), {}};
  recovery.counts.reserve(static_cast<std::size_t>(npts));
  for (LONG i = 0; i < npts; ++i) {
    LONG count = 0;
    COM_CHECK(spectrum.get_DPoint(i, &count));
    recovery.counts.push_back(count);
  }
  writeRecoveryFile(recovery);
}

com::Variant ViewCtlObject::isScanning() { return com::Variant(scanning_); }

void ViewCtlObject::setIsScanning(const VARIANT& value) {
  scanning_ = com::Variant(value).toBool();
  if (scanning_) {
    if (scanMarker_) scanMarker_->release();
    scanMarker_ = MarkerObject::on(graph1_, 1);
    scanMarker_->setVisible(true);
  } else if (scanMarker_) {
    scanMarker_->release();
    scanMarker_.reset();
    if (graph1_->seriesCount() > 1)
      graph1_->series(1).style.change([](chart::SeriesStyle& style) { style.active = false; });
  }
}

double ViewCtlObject::markerLine() { return lineMarker_ ? lineMarker_->dataX() : 0; }

void ViewCtlObject::setMarkerLine(double value) {
  if (!lineMarker_) lineMarker_ = MarkerObject::on(graph1_, 0);
  lineMarker_->setVisible(true);
  lineMarker_->setDataX(value);
  // While scanning the line shows on the scan marker's series.
  if (scanMarker_) {
    scanMarker_->setDataX(value);
    scanMarker_->newX(com::Variant(value));
  }
}

com::Variant ViewCtlObject::markerObj() {
  return lineMarker_ ? com::Variant(static_cast<IDispatch*>(static_cast<_Marker*>(lineMarker_.get()))) : com::Variant();
}

void ViewCtlObject::saveCDocINPlace(VARIANT* appendOnly) {
  if (!cdoc_) return;
  const std::string path = com::Bstr::attach(get(cdoc_.get(), &IEDoc::get_DocPath)).str();
  if (path.empty()) {
    if (countOf(getObject(cdoc_.get(), &IEDoc::get_Datasets).get()) > 0)
      ui::msgBox("cdoc.docpath is empty in SaveCDocINPlace of ViewCtl");
    return;
  }
  const com::Variant append = appendOnly ? com::Variant(*appendOnly) : com::Variant();
  const bool onlyCurrent = !append.isEmpty() && !append.isMissing() && append.changedTo(VT_BOOL).boolVal;
  auto database = dao::DBEngine::instance().OpenDatabase(path);
  saveCDocInto(database, onlyCurrent);
  deleteRecoveryFileAfterSave();
}

void ViewCtlObject::saveCDocInto(const std::shared_ptr<dao::Database>& database, bool onlyCurrent) {
  if (!cdoc_) return;
  // Every stored spectrum is named, as the scan list names it, also one stored before the list
  // showed it (while it is scanned, or in a document the list never shows).
  forEachDataset(cdoc_.get(), [](const com::ComPtr<ISpectrumDataset>& spectrum) {
    if (!com::Bstr::attach(get(spectrum.get(), &ISpectrumDataset::get_Name)).str().empty()) return;
    const std::string name =
        ScanRowName("", com::Bstr::attach(get(spectrum.get(), &ISpectrumDataset::get_Region)).str(),
                    get(spectrum.get(), &ISpectrumDataset::get_ScriptLineNumber));
    COM_CHECK(spectrum->put_Name(com::Bstr(name)));
  });
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  com::Bstr project = projectName(), experiment = experimentName(), description = docDescription();
  BSTR projectArg = project.Detach(), experimentArg = experiment.Detach(), descriptionArg = description.Detach();
  const com::Variant spec = current_ ? com::Variant(static_cast<IDispatch*>(current_.get())) : com::Variant();
  const com::Variant groupId =
      current_ ? com::Variant(get(current_.get(), &ISpectrumDataset::get_GroupID)) : com::Variant(0);
  LONG written = 0;
  const HRESULT hr =
      serializer->SaveRawDataUnit(dao::automationOf(database).get(), cdoc_.get(), &projectArg, &experimentArg,
                                  &descriptionArg, onlyCurrent ? VARIANT_TRUE : VARIANT_FALSE, spec, groupId, &written);
  SysFreeString(projectArg);
  SysFreeString(experimentArg);
  SysFreeString(descriptionArg);
  COM_CHECK(hr);
  if (written <= 0) throw com::vbError(10506, "Plotwise", "The spectrum was not saved; its recovery file is kept.");
}

// The save gave the spectrum a new row: the file first names that row, so that a run killed
// before the file is gone is recovered into it.
void ViewCtlObject::deleteRecoveryFileAfterSave() {
  if (current_ && std::filesystem::exists(recoveryFilePath())) writeRecoveryOf(*current_);
  deleteRecoveryFile();
}

}  // namespace viewer
