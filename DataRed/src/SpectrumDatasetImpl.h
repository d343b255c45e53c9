#pragma once
// One spectrum: counts on an evenly spaced binding-energy axis with its acquisition settings,
// display transform, write lock and owned children.
#include <optional>
#include <string>

#include "AnnotationCollectionImpl.h"
#include "spectrelcore/Calculus.h"
#include "CmpGrpCollectionImpl.h"
#include "OwnedObject.h"
#include "PropertyListImpl.h"
#include "SpectrelModule.h"
#include "spectrelcore/SpectrumData.h"

class TSpectrumDatasetImpl
    : public com::Object<ISpectrumDataset2Impl<TSpectrumDatasetImpl>, com::SupportsErrorInfo<ISpectrumDataset>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_SpectrumDataset> {
 public:
  TSpectrumDatasetImpl();
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // Fills a new dataset from a creation request; refusals are reported as the dataset's errors.
  HRESULT BindToData(double LowBe, double DBe, LONG Npts, LONG NScans, LONG DwellMs, LONG Resolution, SAFEARRAY* Data,
                     BSTR History);
  // The sort order of datasets: by Recipe (never set first, then by character codes), then by EndTime.
  bool sortsBefore(const TSpectrumDatasetImpl& other) const;
  // The counts with their energy axis, shifts and display transform.
  const spectrel::SpectrumData& spectrum() const { return m_Spectrum; }

  TARNEX_DECL_ISPECTRUMDATASET2

 private:
  // Counts changed in place: the saved counts of a derivative or integral chain no longer apply.
  void forgetCalculusChain();
  void checkUnlocked() const;
  // Sets a field the write lock covers.
  template <class T, class V>
  void write(T& field, V value);
  // A 0-based index of the counts, or a refusal with E_INVALIDARG.
  std::size_t checkedIndex(LONG index) const;
  // A new dataset carrying this one's counts and settings, with a CloneOf History.
  com::ComPtr<TSpectrumDatasetImpl> cloned() const;
  // A new dataset holding a derivative or integral with the chain it continues.
  static com::ComPtr<TSpectrumDatasetImpl> calculusStep(spectrel::CalculusResult step);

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
  std::optional<std::string> m_Recipe;  // never set sorts apart from set to empty
  std::string m_SFunction;
  std::string m_SOperator;
  std::string m_XRayType;
  std::string m_Region;
  LONG m_Cycle = 1;
  com::Variant m_Tag;
  LONG m_ID;
  LONG m_GroupID = 0;
  LONG m_Resolution = 0;
  LONG m_DRow = 0;
  double m_FGeV = 0.0;
  double m_DetWidth = 0.0;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  double m_SensFactorExp = 0.7;
  bool m_Locked = false;
  bool m_DStatus = false;
  bool m_SatelliteSubtracted = false;
  LONG m_SpotType = 0;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TCompositionGroupCollectionImpl> m_CGCollection;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  com::ComPtr<IDispatch> m_ObjectRef;
  // The counts each Integrate or Differentiate of a chain started from, for the inverse.
  spectrel::SavedCountsStack m_UndoIntegrate;
  spectrel::SavedCountsStack m_UndoDifferentiate;
};
