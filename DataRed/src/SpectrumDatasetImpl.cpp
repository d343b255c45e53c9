/*
 * Holds the counts and energy axis of one spectrum in m_Spectrum, with the acquisition settings
 * beside it, and offers them as COM properties. Setters of data and settings test the lock before
 * they change anything, while the lock itself and a few status fields stay writable. Members here
 * that replace counts must also drop the saved calculus counts, which belong to the old data.
 * Fitting and peak search are passed to free functions that receive this object. The child
 * collections are made in FinalConstruct and let go in FinalRelease, so accessors for them are
 * useful only between those calls.
 */
#include "SpectrumDatasetImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Accessors.h"
#include "AreaGroups.h"
#include "spectrelcore/Background.h"
#include "DatasetPeakSearch.h"
#include "FitInterface.h"
#include "SerialNumbers.h"

namespace {

// Owned is required because the class derives from OwnedObjectBase; ClassRegistration checks that
// the two agree.
spectrel::ClassRegistration<TSpectrumDatasetImpl> datasetClass(CLSID_SpectrumDataset, spectrel::ClassKind::Owned);
// A second CLSID for the same implementation. Passing CLSID_SpectrumDataset as the last argument
// makes registerClass leave the ProgID and description of this entry empty.
spectrel::ClassRegistration<TSpectrumDatasetImpl> dataset2Class(CLSID_SpectrumDataset2, spectrel::ClassKind::Owned,
                                                                CLSID_SpectrumDataset);

// guardedAs turns this exception type into a bare E_INVALIDARG and clears the error information,
// so the text does not reach the caller.
[[noreturn]] void invalidArgument() { throw SpectrelArgumentError("invalid argument"); }

// An index that is not clamped to the counts, as a 32-bit value.
LONG unclampedIndex(double be, std::int64_t index) {
  // The energy itself is tested for NaN, since an index computed from NaN has no meaning. The
  // index arrives in 64 bits so that one too large for a LONG is refused instead of wrapping.
  if (std::isnan(be) || index < std::numeric_limits<LONG>::min() || index > std::numeric_limits<LONG>::max())
    invalidArgument();
  return static_cast<LONG>(index);
}

}  // namespace

// The serial number is taken at construction and serves as the ID until setID replaces it.
TSpectrumDatasetImpl::TSpectrumDatasetImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::SpectrumDataset)) {
  // Two zero counts are the fewest that BindToData accepts, so a dataset without bound data
  // already has a valid index range for indexofBE to clamp to.
  m_Spectrum.Counts = {0, 0};
}

HRESULT TSpectrumDatasetImpl::FinalConstruct() {
  // The children are given this object's identity and reference count, so they share its lifetime
  // instead of counting references on their own.
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_CGCollection = spectrel::createOwnedChild<TCompositionGroupCollectionImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
  };
  // The second callback lets constructChildren drop the children already made.
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

void TSpectrumDatasetImpl::FinalRelease() {
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_CGCollection);
  spectrel::releaseOwnedChild(m_Annotations);
}

// Must run before a setter changes anything, so that a refused write leaves the dataset as it was.
// It throws SpectrelError rather than the argument error, so the caller gets the message.
void TSpectrumDatasetImpl::checkUnlocked() const {
  if (m_Locked) throw SpectrelError("SpectrumDataset is locked. Write access denied.");
}

std::size_t TSpectrumDatasetImpl::checkedIndex(LONG index) const {
  // Negative values are refused before the cast, which would turn them into huge unsigned indexes.
  // For 100 points the valid range is 0 to 99.
  if (index < 0 || index >= m_Spectrum.Npts()) invalidArgument();
  return static_cast<std::size_t>(index);
}

template <class T, class V>
void TSpectrumDatasetImpl::write(T& field, V value) {
  // V is a separate type from T so that a string_view can be assigned to a std::string field.
  checkUnlocked();
  field = value;
}

HRESULT TSpectrumDatasetImpl::BindToData(double LowBe, double DBe, LONG Npts, LONG NScans, LONG DwellMs,
                                         LONG Resolution, SAFEARRAY* Data, BSTR History) {
  // Opens the error boundary itself, so the exceptions thrown below come back as an HRESULT with
  // error information. All tests and the copy of the counts come before the first member is
  // assigned, so a refused request leaves the dataset unchanged.
  return errorBoundary(IID_ISpectrumDataset, [&]() -> HRESULT {
    constexpr const char* invalid = "BindToData: Invalid arguments";
    // Written as !(DBe > 0) so that NaN is refused as well; DBe <= 0 would let it through.
    if (Npts <= 0 || !(DBe > 0) || !Data) throw SpectrelError(invalid);
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(Data, 1, &lower)) || FAILED(SafeArrayGetUBound(Data, 1, &upper)))
      throw SpectrelError(invalid);
    // Both bounds are inclusive and the lower one need not be 0: bounds 1 and 100 give 100
    // elements. The subtraction is done in 64 bits because two LONG bounds can lie further apart
    // than a LONG can hold.
    std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count != Npts) throw SpectrelError("BindToData: buffer size doesn't match Npts argument");
    // A single point passes the tests above when the array also holds one element, and is refused
    // here.
    if (count < 2) throw SpectrelError("BindToData: buffer size must be at least 2");
    // Only integer elements are taken: copying reals bit for bit would give nonsense counts.
    VARTYPE type = VT_I4;
    // One dimension makes count the number of all elements, and the element size makes the memcpy
    // length right. If the array cannot report its type, the size test alone decides.
    if (SafeArrayGetDim(Data) != 1 || SafeArrayGetElemsize(Data) != sizeof(std::int32_t) ||
        (SUCCEEDED(SafeArrayGetVartype(Data, &type)) && type != VT_I4 && type != VT_INT))
      throw SpectrelError(invalid);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(count));
    {
      // The inner scope ends the array access straight after the copy, before any member changes.
      spectrel::ArrayAccess access(Data, invalid);
      std::memcpy(counts.data(), access.as<std::int32_t>(), counts.size() * sizeof(std::int32_t));
    }
    m_Spectrum.Counts = std::move(counts);
    // The saved counts belong to the data just replaced, so undoing a step would otherwise bring
    // back counts of another spectrum.
    forgetCalculusChain();
    m_Spectrum.LowBe = LowBe;
    m_Spectrum.DBe = DBe;
    m_NScans = NScans;
    m_DwellMs = DwellMs;
    m_Spectrum.History = com::view(History);
    m_GroupID = 0;
    // Values from 1 to 5 are kept and others become 0, so 7 is stored as 0.
    m_Resolution = Resolution >= 1 && Resolution <= 5 ? Resolution : 0;
    return S_OK;
  });
}

// Compares Recipe first and EndTime only when the recipes are equal or both were never set. A
// dataset without a recipe comes before one set to empty text, which comes before one set to "A";
// two with "A" and end times 2.0 and 3.0 sort by time. Equal keys give false in both directions,
// as a sort needs.
bool TSpectrumDatasetImpl::sortsBefore(const TSpectrumDatasetImpl& other) const {
  if (m_Recipe.has_value() != other.m_Recipe.has_value()) return !m_Recipe.has_value();
  if (m_Recipe && *m_Recipe != *other.m_Recipe) return *m_Recipe < *other.m_Recipe;
  return m_EndTime < other.m_EndTime;
}

// Members computed by the fitting units; the arithmetic is in DatasetArithmetic.cpp.

HRESULT TSpectrumDatasetImpl::addAreaPeak(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                          LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                          VARIANT_BOOL MultFlag, IPeak** Value) {
  // The free function gets this dataset as its first argument, and its HRESULT and output pointer
  // go back to the caller unchanged. The other fitting members below work the same way.
  return spectrel::AddAreaPeak(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                               MultFlag, Value);
}

HRESULT TSpectrumDatasetImpl::editPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                          LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                          VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex,
                                          LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) {
  return spectrel::EditPeakFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                               MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts,
                               Value);
}

HRESULT TSpectrumDatasetImpl::performPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                             LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                             VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex,
                                             LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) {
  return spectrel::PerformPeakFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                                  MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts,
                                  Value);
}

HRESULT TSpectrumDatasetImpl::removePeak(IPeak* Value) { return spectrel::RemovePeak(*this, Value); }

HRESULT TSpectrumDatasetImpl::searchForPeaks(LONG LowBeOffset, LONG HighBeOffset, VARIANT_BOOL FindMultiplets,
                                             IPeakDescriptorCollection** Results) {
  return spectrel::SearchForPeaks(*this, LowBeOffset, HighBeOffset, FindMultiplets, Results);
}

HRESULT TSpectrumDatasetImpl::peakFitFromDescriptors(IPeakDescriptorCollection* PeakDescriptors,
                                                     ICompositionGroup** Value) {
  return spectrel::PeakFitFromDescriptors(*this, PeakDescriptors, Value);
}

HRESULT TSpectrumDatasetImpl::peakFitNonInteractive(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                                    VARIANT_BOOL MultFlag, ICompositionGroup** Value) {
  return spectrel::RunNonInteractiveFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage,
                                        BackgroundType, MultFlag, Value);
}

// Persistence belongs to the clients.

LONG TSpectrumDatasetImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
// com::fail does not return, so no LONG value is needed here.
LONG TSpectrumDatasetImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }

// Children, owner and client references.

com::ComPtr<IAnnotationCollection> TSpectrumDatasetImpl::annotations() { return m_Annotations; }
com::ComPtr<ICompositionGroupCollection> TSpectrumDatasetImpl::compositionGroups() { return m_CGCollection; }
com::ComPtr<IPropertyList> TSpectrumDatasetImpl::properties() { return m_PropList; }

// Gives a null pointer, not an error, when there is no owner or the owner does not offer IEDoc.
// QueryInterface adds the reference that the returned pointer then holds.
com::ComPtr<IEDoc> TSpectrumDatasetImpl::parent() {
  com::ComPtr<IEDoc> doc;
  if (m_Owner) m_Owner->QueryInterface(IID_IEDoc, doc.outVoid());
  return doc;
}

com::ComPtr<IDispatch> TSpectrumDatasetImpl::objectRef() { return m_ObjectRef; }

void TSpectrumDatasetImpl::setObjectRef(IDispatch* newVal) {
  checkUnlocked();
  // The old object is kept in previous until the function ends, so it is released only after the
  // member holds the new one. Its release can run client code that reads this property again.
  com::ComPtr<IDispatch> previous = std::exchange(m_ObjectRef, com::ComPtr<IDispatch>(newVal));
}

com::Variant TSpectrumDatasetImpl::tag() { return m_Tag; }

void TSpectrumDatasetImpl::setTag(const VARIANT& newVal) {
  checkUnlocked();
  spectrel::putTag(m_Tag, newVal);
}

// Counts.

com::Variant TSpectrumDatasetImpl::data() {
  com::Variant counts;
  spectrel::StoreLongsInVariant(m_Spectrum.Counts, &counts);
  return counts;
}

// BindToData, setData and setDPoint call this once the new counts are in place, so a change that
// is refused keeps the chain.
void TSpectrumDatasetImpl::forgetCalculusChain() {
  m_UndoIntegrate.clear();
  m_UndoDifferentiate.clear();
}

// Only the counts are replaced. LowBe and DBe stay, so an array of another length changes the
// number of points at the same step.
void TSpectrumDatasetImpl::setData(const VARIANT& newVal) {
  checkUnlocked();
  m_Spectrum.Counts = spectrel::UnloadSafeArrayLongsInVariant(newVal);
  forgetCalculusChain();
}

EnumDataTypes TSpectrumDatasetImpl::dataType() { return dtLong; }

// Accepts the one supported value and stores nothing, which is why the lock is not tested.
void TSpectrumDatasetImpl::setDataType(EnumDataTypes newVal) {
  if (newVal != dtLong) throw SpectrelError("Long is the only data type supported at present");
}

// Reads the stored count itself, whereas tdPoint goes through SpectrumData::TDPoint.
LONG TSpectrumDatasetImpl::dPoint(LONG Index) { return m_Spectrum.Counts[checkedIndex(Index)]; }

void TSpectrumDatasetImpl::setDPoint(LONG Index, LONG newVal) {
  // The lock is tested before the index, so a locked dataset reports the lock even when the index
  // is bad.
  checkUnlocked();
  m_Spectrum.Counts[checkedIndex(Index)] = newVal;
  forgetCalculusChain();
}

LONG TSpectrumDatasetImpl::tdPoint(LONG Index) { return m_Spectrum.TDPoint(checkedIndex(Index)); }

com::Variant TSpectrumDatasetImpl::calculateBackground(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                                       LONG NumEndPointsToAverage, LONG BackgroundType) {
  // The result goes into a new variant and the stored counts stay as they are, so this also works
  // on a locked dataset.
  std::vector<std::int32_t> background = spectrel::CalculateBackground(
      m_Spectrum.Counts, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType);
  com::Variant values;
  spectrel::StoreLongsInVariant(background, &values);
  return values;
}

// The energy axis.

LONG TSpectrumDatasetImpl::npts() { return m_Spectrum.Npts(); }

// Refuses whatever the lock state, because the number of points follows from the counts.
void TSpectrumDatasetImpl::setNpts(LONG) {
  throw SpectrelError("Set the number of points by changing the Data property");
}

double TSpectrumDatasetImpl::dBe() { return m_Spectrum.DBe; }

void TSpectrumDatasetImpl::setDBe(double newVal) {
  checkUnlocked();
  // The first test refuses zero, negative steps and NaN; positive infinity passes it and needs the
  // second.
  if (!(newVal > 0) || !std::isfinite(newVal)) throw SpectrelError("Spectrum stepsize must be positive");
  m_Spectrum.DBe = newVal;
}

double TSpectrumDatasetImpl::lowBe() { return m_Spectrum.LowBe; }
void TSpectrumDatasetImpl::setLowBe(double newVal) { write(m_Spectrum.LowBe, newVal); }
// Each point counts as one full step, so 201 points at a step of 0.1 give 20.1, not the distance
// of 20 between the first and last point.
double TSpectrumDatasetImpl::windowWidth() { return std::fabs(m_Spectrum.DBe) * m_Spectrum.Npts(); }

void TSpectrumDatasetImpl::setWindowWidth(double) {
  throw SpectrelError("Window Width is a derived property. Set Npts or Dbe");
}

// The index is not checked against the counts here, unlike in tbEofIndex and sbEofIndex.
double TSpectrumDatasetImpl::bEofIndex(LONG Index) { return m_Spectrum.BeOfIndex(Index); }

LONG TSpectrumDatasetImpl::indexofBE(double BindingEnergy) {
  if (std::isnan(BindingEnergy)) invalidArgument();
  // Clamping happens in 64 bits before the cast, so a far-off energy gives the nearest end instead
  // of a wrapped index. With 100 points, index -3 becomes 0 and 250 becomes 99. NaN has no nearest
  // end and is refused above.
  return static_cast<LONG>(std::clamp<std::int64_t>(m_Spectrum.IndexOfBe(BindingEnergy), 0, m_Spectrum.Npts() - 1));
}

double TSpectrumDatasetImpl::tbEofIndex(LONG Index) {
  return m_Spectrum.TBEofIndex(static_cast<std::int64_t>(checkedIndex(Index)));
}

// Not clamped, unlike indexofBE: an energy outside the spectrum can give a negative index or one
// past the last point, so the caller must test it before using it on the counts.
LONG TSpectrumDatasetImpl::tIndexofBE(double Be) { return unclampedIndex(Be, m_Spectrum.TIndexofBE(Be)); }

double TSpectrumDatasetImpl::sbEofIndex(LONG Index) {
  return m_Spectrum.SBEofIndex(static_cast<std::int64_t>(checkedIndex(Index)));
}

LONG TSpectrumDatasetImpl::sIndexofBE(double Be) { return unclampedIndex(Be, m_Spectrum.SIndexofBE(Be)); }
double TSpectrumDatasetImpl::beShift() { return m_Spectrum.BEShift; }
// The shift, offset and scale setters leave the counts alone, so the saved calculus chain stays
// valid and is not dropped.
void TSpectrumDatasetImpl::setBEShift(double newVal) { write(m_Spectrum.BEShift, newVal); }
double TSpectrumDatasetImpl::xShift() { return m_Spectrum.XShift; }
void TSpectrumDatasetImpl::setXShift(double newVal) { write(m_Spectrum.XShift, newVal); }
double TSpectrumDatasetImpl::yOffset() { return m_Spectrum.YOffset; }
void TSpectrumDatasetImpl::setYOffset(double newVal) { write(m_Spectrum.YOffset, newVal); }
double TSpectrumDatasetImpl::yScale() { return m_Spectrum.YScale; }
void TSpectrumDatasetImpl::setYScale(double newVal) { write(m_Spectrum.YScale, newVal); }

// Fields stored for the clients.

double TSpectrumDatasetImpl::centerBE() { return m_CenterBE; }
void TSpectrumDatasetImpl::setCenterBE(double newVal) { write(m_CenterBE, newVal); }
com::Bstr TSpectrumDatasetImpl::comment() { return m_Comment; }
void TSpectrumDatasetImpl::setComment(std::string_view newVal) { write(m_Comment, newVal); }
bool TSpectrumDatasetImpl::dither() { return m_Dither; }
void TSpectrumDatasetImpl::setDither(bool newVal) { write(m_Dither, newVal); }
LONG TSpectrumDatasetImpl::dwellMs() { return m_DwellMs; }
void TSpectrumDatasetImpl::setDwellMs(LONG newVal) { write(m_DwellMs, newVal); }
DATE TSpectrumDatasetImpl::endTime() { return m_EndTime; }
// EndTime is the second key of sortsBefore, so a new value can move the dataset in the sort order.
void TSpectrumDatasetImpl::setEndTime(DATE newVal) { write(m_EndTime, newVal); }
com::Bstr TSpectrumDatasetImpl::experimentName() { return m_ExperimentName; }
void TSpectrumDatasetImpl::setExperimentName(std::string_view newVal) { write(m_ExperimentName, newVal); }
LONG TSpectrumDatasetImpl::groupID() { return m_GroupID; }
void TSpectrumDatasetImpl::setGroupID(LONG newVal) { write(m_GroupID, newVal); }
com::Bstr TSpectrumDatasetImpl::history() { return m_Spectrum.History; }
// History is kept in m_Spectrum, so it goes along wherever that structure is copied.
void TSpectrumDatasetImpl::setHistory(std::string_view newVal) { write(m_Spectrum.History, newVal); }
bool TSpectrumDatasetImpl::hlin() { return m_Hlin; }
void TSpectrumDatasetImpl::setHlin(bool newVal) { write(m_Hlin, newVal); }
LONG TSpectrumDatasetImpl::id() { return m_ID; }
// Overwrites the serial number from the constructor. The counter does not move and no test for
// duplicates is made here.
void TSpectrumDatasetImpl::setID(LONG newVal) { write(m_ID, newVal); }
bool TSpectrumDatasetImpl::isTemp() { return m_IsTemp; }
void TSpectrumDatasetImpl::setIsTemp(bool newVal) { write(m_IsTemp, newVal); }
com::Bstr TSpectrumDatasetImpl::method() { return m_Method; }
void TSpectrumDatasetImpl::setMethod(std::string_view newVal) { write(m_Method, newVal); }
com::Bstr TSpectrumDatasetImpl::name() { return m_Name; }
void TSpectrumDatasetImpl::setName(std::string_view newVal) { write(m_Name, newVal); }
LONG TSpectrumDatasetImpl::nScans() { return m_NScans; }
void TSpectrumDatasetImpl::setNScans(LONG newVal) { write(m_NScans, newVal); }
com::Bstr TSpectrumDatasetImpl::projectName() { return m_ProjectName; }
void TSpectrumDatasetImpl::setProjectName(std::string_view newVal) { write(m_ProjectName, newVal); }
LONG TSpectrumDatasetImpl::resolution() { return m_Resolution; }
void TSpectrumDatasetImpl::setResolution(LONG newVal) { write(m_Resolution, newVal); }
LONG TSpectrumDatasetImpl::scriptLineNumber() { return m_ScriptLineNumber; }
void TSpectrumDatasetImpl::setScriptLineNumber(LONG newVal) { write(m_ScriptLineNumber, newVal); }
bool TSpectrumDatasetImpl::sig() { return m_Sig; }
void TSpectrumDatasetImpl::setSig(bool newVal) { write(m_Sig, newVal); }
LONG TSpectrumDatasetImpl::spotSize() { return m_SpotSize; }
void TSpectrumDatasetImpl::setSpotSize(LONG newVal) { write(m_SpotSize, newVal); }
DATE TSpectrumDatasetImpl::startTime() { return m_StartTime; }
void TSpectrumDatasetImpl::setStartTime(DATE newVal) { write(m_StartTime, newVal); }
// The trailing underscore is needed because template is a C++ keyword.
com::Bstr TSpectrumDatasetImpl::template_() { return m_Template; }
void TSpectrumDatasetImpl::setTemplate(std::string_view newVal) { write(m_Template, newVal); }
LONG TSpectrumDatasetImpl::xray() { return m_Xray; }
void TSpectrumDatasetImpl::setXray(LONG newVal) { write(m_Xray, newVal); }
bool TSpectrumDatasetImpl::isScanned() { return m_IsScanned; }
void TSpectrumDatasetImpl::setIsScanned(bool newVal) { write(m_IsScanned, newVal); }
double TSpectrumDatasetImpl::fGeV() { return m_FGeV; }
void TSpectrumDatasetImpl::setFGeV(double newVal) { write(m_FGeV, newVal); }
// Stored as VARIANT_BOOL rather than bool, so the client's exact value is returned.
VARIANT_BOOL TSpectrumDatasetImpl::visible() { return m_Visible; }
void TSpectrumDatasetImpl::setVisible(VARIANT_BOOL newVal) { write(m_Visible, newVal); }
double TSpectrumDatasetImpl::detWidth() { return m_DetWidth; }
void TSpectrumDatasetImpl::setDetWidth(double newVal) { write(m_DetWidth, newVal); }
double TSpectrumDatasetImpl::sensFactorExp() { return m_SensFactorExp; }
void TSpectrumDatasetImpl::setSensFactorExp(double newVal) { write(m_SensFactorExp, newVal); }
// A recipe that was never set reads as empty text, so clients cannot see the difference that
// sortsBefore makes.
com::Bstr TSpectrumDatasetImpl::recipe() { return m_Recipe.value_or(std::string()); }
// Setting empty text still counts as set, and puts the dataset behind those whose recipe was never
// set.
void TSpectrumDatasetImpl::setRecipe(std::string_view newVal) { write(m_Recipe, std::string(newVal)); }
com::Bstr TSpectrumDatasetImpl::sFunction() { return m_SFunction; }
void TSpectrumDatasetImpl::setSFunction(std::string_view newVal) { write(m_SFunction, newVal); }
com::Bstr TSpectrumDatasetImpl::sOperator() { return m_SOperator; }
void TSpectrumDatasetImpl::setSOperator(std::string_view newVal) { write(m_SOperator, newVal); }
com::Bstr TSpectrumDatasetImpl::xRayType() { return m_XRayType; }
void TSpectrumDatasetImpl::setXRayType(std::string_view newVal) { write(m_XRayType, newVal); }
com::Bstr TSpectrumDatasetImpl::region() { return m_Region; }
void TSpectrumDatasetImpl::setRegion(std::string_view newVal) { write(m_Region, newVal); }
LONG TSpectrumDatasetImpl::cycle() { return m_Cycle; }
void TSpectrumDatasetImpl::setCycle(LONG newVal) { write(m_Cycle, newVal); }

// Fields that the lock does not cover.

bool TSpectrumDatasetImpl::locked() { return m_Locked; }
// Must not test the lock, or a locked dataset could never be unlocked.
void TSpectrumDatasetImpl::setLocked(bool newVal) { m_Locked = newVal; }
bool TSpectrumDatasetImpl::dStatus() { return m_DStatus; }
void TSpectrumDatasetImpl::setDStatus(bool newVal) { m_DStatus = newVal; }
LONG TSpectrumDatasetImpl::dRow() { return m_DRow; }
void TSpectrumDatasetImpl::setDRow(LONG newVal) { m_DRow = newVal; }
bool TSpectrumDatasetImpl::satelliteSubtracted() { return m_SatelliteSubtracted; }
void TSpectrumDatasetImpl::setSatelliteSubtracted(bool newVal) { m_SatelliteSubtracted = newVal; }
LONG TSpectrumDatasetImpl::spotType() { return m_SpotType; }
void TSpectrumDatasetImpl::setSpotType(LONG newVal) { m_SpotType = newVal; }
