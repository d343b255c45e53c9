#pragma once
// One region of a spectrum treated as a unit for quantification: an index interval of its
// dataset, the background under it, the area above it, its peaks and, once fitted, the
// fitted composite curve.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "CmpGrpCollectionImpl.h"
#include "OwnedObject.h"
#include "PeakListImpl.h"
#include "PropertyListImpl.h"
#include "spectrelcore/SpectrumData.h"
#include "interfaces/Spectrel.h"

class TCompositionGroupImpl
    : public com::Object<ICompositionGroupImpl<TCompositionGroupImpl>, com::SupportsErrorInfo<ICompositionGroup>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_CompositionGroup>,
      public spectrel::DatasetBoundGroup,
      public spectrel::PeakListParent {
 public:
  TCompositionGroupImpl();
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  TARNEX_DECL_ICOMPOSITIONGROUP

  // The group's own peak position and width; a fitted group refers the caller to its peaks.
  HRESULT get_Be(double* pVal);
  HRESULT get_Fwhm(double* pVal);

  // Sets a new area group up over an interval of a spectrum: background, area and peak.
  // E_INVALIDARG, with nothing changed, for an interval or background type the spectrum does not allow.
  HRESULT Initialize(const spectrel::SpectrumData& spectrum, LONG resolution, LONG LowBEIndex, LONG MidBEIndex,
                     LONG HighBEIndex, LONG NumEndPtsAveraged, LONG BackgroundType, bool MultFlag);
  void SetInterval(const TSpectrumDatasetImpl& dataset) override;

  void AcceptPeak(IPeak* peak, ULONG childRefCount) override;
  void DetachPeak(IPeak* peak, ULONG childRefCount) override;
  // Appends a peak whose owner the caller sets itself.
  void AddPeakToList(IPeak* peak);
  // Takes a peak out of the group, handing its holders' references back from the group to the peak.
  HRESULT InternalRemovePeak(IPeak* Value);

  // The fitted background and composite, one value per point of the interval.
  void SetFitArrays(std::span<const std::int32_t> background, std::span<const std::int32_t> composite);
  void SetEnergyAxis(double startBe, double stepSize);
  // Whether BackgroundXValues and BackgroundYValues have values to answer with.
  bool HasBackgroundArrays() const;

 private:
  double m_Area = 0.0;
  EnumBackgroundType m_BackgroundType = BckNone;
  LONG m_LowBEIndex = 0;
  LONG m_MidBEIndex = 0;
  LONG m_HighBEIndex = 0;
  com::Variant m_Tag;
  double m_Be = 0.0;
  double m_Fwhm = 0.0;
  LONG m_ID;
  std::optional<std::vector<LONG>> m_background_array;
  std::optional<std::vector<LONG>> m_composite_array;
  LONG m_NumEndPtsAveraged = 0;
  bool m_MultFlag = false;
  LONG m_npts = 0;
  double m_StartBe = 0.0;
  double m_StepSize = 0.0;
  LONG m_Maximum = 0;
  LONG m_MaxOffset = 0;
  double m_Chisquare = 0.0;
  LONG m_NumIterations = 0;
  bool m_WasFitted = false;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TPeakListImpl> m_PeakList;
  com::ComPtr<IDispatch> m_ObjectRef;
};
