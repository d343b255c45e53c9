/*
 * Declares the COM object that holds a spectrum and answers clients for its counts, settings and
 * analysis. The counts, their axis and their shifts live in m_Spectrum, and the acquisition
 * settings are plain fields beside it. Private helpers stand between the two sides: readText,
 * writeText, write and writeFlag move values in and out of fields, and checkedIndex turns a
 * client's LONG into a position. Peak search results can travel from SearchForPeaks to
 * PeakFitFromDescriptors as a descriptor collection. The undo stacks describe the current counts,
 * so code that edits counts in place must also call forgetCalculusChain.
 */
#pragma once
// One spectrum: counts on an evenly spaced binding-energy axis with its acquisition settings,
// display transform, write lock and owned children.
#include <optional>
#include <string>

#include "AnnotationCollectionImpl.h"
#include "Calculus.h"
#include "CmpGrpCollectionImpl.h"
#include "OwnedObject.h"
#include "PropertyListImpl.h"
#include "SpectrumData.h"
#include "interfaces/Spectrel.h"

class TSpectrumDatasetImpl : public com::Object<com::Dual<ISpectrumDataset2>, com::SupportsErrorInfo<ISpectrumDataset>>,
                             public spectrel::OwnedObjectBase {
 public:
  TSpectrumDatasetImpl();
  // Returns an HRESULT, which a constructor cannot do, so creation steps that can fail belong here
  // and not in the constructor.
  HRESULT FinalConstruct() override;
  // The child collections are reference-counted objects of their own, so a client may still hold
  // one when the dataset goes. Cleanup here cannot assume that dropping the dataset's pointer
  // destroys the child.
  void FinalRelease() override;

  // Fills a new dataset from a creation request; refusals are reported as the dataset's errors.
  HRESULT BindToData(double LowBe, double DBe, LONG Npts, LONG NScans, LONG DwellMs, LONG Resolution, SAFEARRAY* Data,
                     BSTR History);
  // The sort order of datasets: by Recipe (never set first, then by character codes), then by EndTime.
  bool sortsBefore(const TSpectrumDatasetImpl& other) const;
  // The counts with their energy axis, shifts and display transform.
  const spectrel::SpectrumData& spectrum() const { return m_Spectrum; }

  // The override on these members ties each signature to the interface: changing a parameter type
  // here fails to compile instead of adding a new overload. The order of the virtual slots comes
  // from the interface, so reordering these lines does not affect clients.
  HRESULT Add(ISpectrumDataset* Addend, ISpectrumDataset** Value) override;
  HRESULT AddAreaPeak(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag, IPeak** Value) override;
  HRESULT get_Annotations(IAnnotationCollection** pVal) override;
  HRESULT BckgSubtract(LONG Constant, ISpectrumDataset** Value) override;
  HRESULT get_CenterBE(double* pVal) override;
  HRESULT put_CenterBE(double newVal) override;
  HRESULT Clone(ISpectrumDataset** Value) override;
  HRESULT get_Comment(BSTR* pVal) override;
  HRESULT put_Comment(BSTR newVal) override;
  HRESULT get_CompositionGroups(ICompositionGroupCollection** pVal) override;
  HRESULT get_Data(VARIANT* pVal) override;
  // By COM rules a VARIANT passed by value stays the caller's, so the counts must be copied out of
  // it and the argument left uncleared.
  HRESULT put_Data(VARIANT newVal) override;
  HRESULT get_DataType(EnumDataTypes* pVal) override;
  HRESULT put_DataType(EnumDataTypes newVal) override;
  HRESULT get_DBe(double* pVal) override;
  HRESULT put_DBe(double newVal) override;
  HRESULT Differentiate(ISpectrumDataset** Value) override;
  HRESULT get_Dither(VARIANT_BOOL* pVal) override;
  HRESULT put_Dither(VARIANT_BOOL newVal) override;
  HRESULT get_DwellMs(LONG* pVal) override;
  HRESULT put_DwellMs(LONG newVal) override;
  HRESULT EditPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) override;
  HRESULT get_EndTime(DATE* pVal) override;
  HRESULT put_EndTime(DATE newVal) override;
  HRESULT get_ExperimentName(BSTR* pVal) override;
  HRESULT put_ExperimentName(BSTR newVal) override;
  HRESULT get_GroupID(LONG* pVal) override;
  HRESULT put_GroupID(LONG newVal) override;
  HRESULT get_History(BSTR* pVal) override;
  HRESULT put_History(BSTR newVal) override;
  HRESULT get_Hlin(VARIANT_BOOL* pVal) override;
  HRESULT put_Hlin(VARIANT_BOOL newVal) override;
  HRESULT get_ID(LONG* pVal) override;
  HRESULT put_ID(LONG newVal) override;
  HRESULT Integrate(ISpectrumDataset** Value) override;
  HRESULT get_IsTemp(VARIANT_BOOL* pVal) override;
  HRESULT put_IsTemp(VARIANT_BOOL newVal) override;
  HRESULT get_LowBe(double* pVal) override;
  HRESULT put_LowBe(double newVal) override;
  HRESULT get_Method(BSTR* pVal) override;
  HRESULT put_Method(BSTR newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Npts(LONG* pVal) override;
  HRESULT put_Npts(LONG newVal) override;
  HRESULT get_NScans(LONG* pVal) override;
  HRESULT put_NScans(LONG newVal) override;
  HRESULT get_Parent(IEDoc** pVal) override;
  // Takes the same arguments as EditPeakFit, while PeakFitNonInteractive takes them without the
  // four Display values. Most are plain LONGs in a row, so the compiler does not notice two
  // swapped indices; check the order at each call.
  HRESULT PerformPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) override;
  HRESULT get_ProjectName(BSTR* pVal) override;
  HRESULT put_ProjectName(BSTR newVal) override;
  HRESULT get_Properties(IPropertyList** pVal) override;
  // The argument arrives as a bare IUnknown, so it has to be queried for a usable interface before
  // anything can be read from it. WriteRS has the same precondition.
  HRESULT ReadRS(IUnknown* RSIn, LONG* ID) override;
  HRESULT RemovePeak(IPeak* Value) override;
  HRESULT get_Resolution(LONG* pVal) override;
  HRESULT put_Resolution(LONG newVal) override;
  HRESULT Scale(double Factor, ISpectrumDataset** Value) override;
  HRESULT get_ScriptLineNumber(LONG* pVal) override;
  HRESULT put_ScriptLineNumber(LONG newVal) override;
  HRESULT get_Sig(VARIANT_BOOL* pVal) override;
  HRESULT put_Sig(VARIANT_BOOL newVal) override;
  HRESULT Smooth(EnumSmoothType Type, LONG NumPoints, ISpectrumDataset** Value) override;
  HRESULT get_SpotSize(LONG* pVal) override;
  HRESULT put_SpotSize(LONG newVal) override;
  HRESULT get_StartTime(DATE* pVal) override;
  HRESULT put_StartTime(DATE newVal) override;
  HRESULT Subtract(ISpectrumDataset* Subtrahend, ISpectrumDataset** Value) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT get_Template(BSTR* pVal) override;
  HRESULT put_Template(BSTR newVal) override;
  HRESULT get_WindowWidth(double* pVal) override;
  HRESULT put_WindowWidth(double newVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_Xray(LONG* pVal) override;
  HRESULT put_Xray(LONG newVal) override;
  // BackgroundType is a LONG here but an EnumBackgroundType in the fitting methods. An enum value
  // converts silently to LONG, yet a LONG needs an explicit cast to go the other way.
  HRESULT CalculateBackground(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPointsToAverage, LONG BackgroundType, VARIANT* Value) override;
  HRESULT get_IsScanned(VARIANT_BOOL* pVal) override;
  HRESULT put_IsScanned(VARIANT_BOOL newVal) override;
  HRESULT get_FGeV(double* pVal) override;
  HRESULT put_FGeV(double newVal) override;
  HRESULT get_BEShift(double* pVal) override;
  HRESULT put_BEShift(double newVal) override;
  HRESULT get_DPoint(LONG Index, LONG* pVal) override;
  HRESULT put_DPoint(LONG Index, LONG newVal) override;
  HRESULT BEofIndex(LONG Index, double* BindingEnergy) override;
  HRESULT IndexofBE(double BindingEnergy, LONG* Index) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_ObjectRef(IDispatch** pVal) override;
  HRESULT put_ObjectRef(IDispatch* newVal) override;
  HRESULT get_DetWidth(double* pVal) override;
  HRESULT put_DetWidth(double newVal) override;
  HRESULT get_XShift(double* pVal) override;
  HRESULT put_XShift(double newVal) override;
  HRESULT get_YOffset(double* pVal) override;
  HRESULT put_YOffset(double newVal) override;
  HRESULT get_YScale(double* pVal) override;
  HRESULT put_YScale(double newVal) override;
  HRESULT TBEofIndex(LONG Index, double* Value) override;
  HRESULT get_TDPoint(LONG Index, LONG* pVal) override;
  HRESULT ResampleSpectrum(double NewLBe, double NewDBe, VARIANT_BOOL RespectXShift, ISpectrumDataset** Value) override;
  HRESULT TIndexofBE(double Be, LONG* Value) override;
  HRESULT AlignSpectrum(double BeToMatch1, double BeToMatch2, ISpectrumDataset** SpectrumToChange) override;
  HRESULT SearchForPeaks(LONG LowBeOffset, LONG HighBeOffset, VARIANT_BOOL FindMultiplets, IPeakDescriptorCollection** Results) override;
  // Accepts the collection type that SearchForPeaks hands out, so a client can search, look
  // through the descriptors and then fit from them.
  HRESULT PeakFitFromDescriptors(IPeakDescriptorCollection* PeakDescriptors, ICompositionGroup** Value) override;
  HRESULT get_SensFactorExp(double* pVal) override;
  HRESULT put_SensFactorExp(double newVal) override;
  HRESULT get_Recipe(BSTR* pVal) override;
  HRESULT put_Recipe(BSTR newVal) override;
  HRESULT get_SFunction(BSTR* pVal) override;
  HRESULT put_SFunction(BSTR newVal) override;
  HRESULT get_SOperator(BSTR* pVal) override;
  HRESULT put_SOperator(BSTR newVal) override;
  HRESULT get_XRayType(BSTR* pVal) override;
  HRESULT put_XRayType(BSTR newVal) override;
  HRESULT get_Region(BSTR* pVal) override;
  HRESULT put_Region(BSTR newVal) override;
  HRESULT get_Cycle(LONG* pVal) override;
  HRESULT put_Cycle(LONG newVal) override;
  HRESULT get_Locked(VARIANT_BOOL* pVal) override;
  HRESULT put_Locked(VARIANT_BOOL newVal) override;
  HRESULT get_Counts(double Be, double* Value) override;
  HRESULT get_DStatus(VARIANT_BOOL* pVal) override;
  HRESULT put_DStatus(VARIANT_BOOL newVal) override;
  HRESULT get_DRow(LONG* pVal) override;
  HRESULT put_DRow(LONG newVal) override;
  HRESULT SBEofIndex(LONG Index, double* Value) override;
  HRESULT SIndexofBE(double Be, LONG* Value) override;

  HRESULT PeakFitNonInteractive(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag, ICompositionGroup** Value) override;
  // Has no result parameter, unlike Subtract, so its outcome can only show in this dataset itself.
  HRESULT SubtractSatellites(IXRaySatelliteGroup* Satellites) override;
  HRESULT get_SatelliteSubtracted(VARIANT_BOOL* pVal) override;
  HRESULT put_SatelliteSubtracted(VARIANT_BOOL newVal) override;
  HRESULT get_SpotType(LONG* pVal) override;
  HRESULT put_SpotType(LONG newVal) override;

 private:
  // Counts changed in place: the saved counts of a derivative or integral chain no longer apply.
  void forgetCalculusChain();
  // Says whether a write respects the dataset's lock. Ignored exists for values that must stay
  // writable on a locked dataset; the lock flag itself is such a case, since a checked write could
  // set it but not clear it again.
  enum class Lock { Checked, Ignored };

  // Returns nothing, so a locked dataset can only be reported by an exception. Call it before the
  // first change, or a refused call leaves the dataset half modified, and call it where exceptions
  // are turned into an HRESULT.
  void checkUnlocked() const;
  // T is deduced from both the field and the value, so the two must have exactly the same type. A
  // VARIANT_BOOL therefore cannot go into a bool field this way, which is why writeFlag exists.
  template <class T>
  HRESULT write(T& field, T value, Lock lock = Lock::Checked);
  // VARIANT_TRUE is -1 while a C++ true converts to 1, so flags are converted at the boundary and
  // kept as bool inside.
  HRESULT writeFlag(bool& field, VARIANT_BOOL value, Lock lock = Lock::Checked);
  // The BSTR given out belongs to the caller under COM rules, who frees it with SysFreeString; it
  // must be a new string, not a view of the field.
  HRESULT readText(const std::string& field, BSTR* out);
  HRESULT writeText(std::string& field, BSTR value);
  // A 0-based index of the counts, or a refusal with E_INVALIDARG.
  std::size_t checkedIndex(LONG index) const;
  // A new dataset carrying this one's counts and settings, with a CloneOf History.
  com::ComPtr<TSpectrumDatasetImpl> cloned() const;

  // spectrum() returns a const reference to this member, so C++ callers see later edits at once
  // and must keep the dataset alive while they use it.
  spectrel::SpectrumData m_Spectrum;  // counts, LowBe, DBe, BEShift, XShift, YOffset, YScale, History
  bool m_Dither = false;
  bool m_Hlin = false;
  bool m_IsTemp = true;
  bool m_Sig = false;
  bool m_IsScanned = false;
  DATE m_EndTime = 0.0;
  DATE m_StartTime = 0.0;
  double m_CenterBE = 0.0;
  LONG m_NScans = 0;
  LONG m_DwellMs = 0;
  LONG m_ScriptLineNumber = 0;
  LONG m_SpotSize = 0;
  LONG m_Xray = 0;
  std::string m_Method;
  std::string m_ExperimentName;
  std::string m_Comment;
  std::string m_Name;
  std::string m_ProjectName;
  std::string m_Template;
  // Being an optional, it does not bind to the std::string references of readText and writeText,
  // so Recipe needs its own handling. With character-code order the sequence is never set, "",
  // "B", "a", because 'B' is 66 and 'a' is 97.
  std::optional<std::string> m_Recipe;  // never set sorts apart from set to empty
  std::string m_SFunction;
  std::string m_SOperator;
  std::string m_XRayType;
  std::string m_Region;
  LONG m_Cycle = 1;
  // The wrapper owns the stored value. A reader must be given a copy, because a COM caller clears
  // the VARIANT it receives.
  com::Variant m_Tag;
  // Has no initializer here, so the constructor has to assign it before anything reads it.
  LONG m_ID;
  LONG m_GroupID = 0;
  LONG m_Resolution = 0;
  LONG m_DRow = 0;
  double m_FGeV = 0.0;
  double m_DetWidth = 0.0;
  // Kept as a VARIANT_BOOL, unlike the bool flags, so it fits write but not writeFlag.
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  double m_SensFactorExp = 0.7;
  bool m_Locked = false;
  bool m_DStatus = false;
  bool m_SatelliteSubtracted = false;
  LONG m_SpotType = 0;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TCompositionGroupCollectionImpl> m_CGCollection;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  // A counted reference to a client's object. If that object also holds this dataset, the two keep
  // each other alive until one of the references is cleared.
  com::ComPtr<IDispatch> m_ObjectRef;
  // The counts each Integrate or Differentiate of a chain started from, for the inverse.
  spectrel::SavedCountsStack m_UndoIntegrate;
  // Chains unwind last in, first out: if counts A become B and then C, undoing C needs B first and
  // A after it. Editing C in place breaks this, since the inverse would bring back B without the
  // edit.
  spectrel::SavedCountsStack m_UndoDifferentiate;
};
