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
#include "SpectrumData.h"
#include "interfaces/Spectrel.h"

class TCompositionGroupImpl
    : public com::Object<com::Dual<ICompositionGroup>, com::SupportsErrorInfo<ICompositionGroup>>,
      public spectrel::OwnedObjectBase,
      public spectrel::DatasetBoundGroup,
      public spectrel::PeakListParent {
 public:
  TCompositionGroupImpl();
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  HRESULT get_ID(LONG* pVal) override;
  HRESULT put_ID(LONG newVal) override;
  HRESULT get_Area(double* pVal) override;
  HRESULT put_Area(double newVal) override;
  HRESULT get_BackgroundDataType(EnumDataTypes* pVal) override;
  HRESULT put_BackgroundDataType(EnumDataTypes newVal) override;
  HRESULT get_BackgroundType(EnumBackgroundType* pVal) override;
  HRESULT put_BackgroundType(EnumBackgroundType newVal) override;
  HRESULT get_BackgroundXValues(VARIANT* pVal) override;
  HRESULT put_BackgroundXValues(VARIANT newVal) override;
  HRESULT get_BackgroundYValues(VARIANT* pVal) override;
  HRESULT put_BackgroundYValues(VARIANT newVal) override;
  HRESULT get_Chisquare(double* pVal) override;
  HRESULT put_Chisquare(double newVal) override;
  HRESULT get_CompositeArray(VARIANT* pVal) override;
  HRESULT put_CompositeArray(VARIANT newVal) override;
  HRESULT get_CompositeDataType(EnumDataTypes* pVal) override;
  HRESULT put_CompositeDataType(EnumDataTypes newVal) override;
  HRESULT get_HighBEIndex(LONG* pVal) override;
  HRESULT put_HighBEIndex(LONG newVal) override;
  HRESULT get_LowBEIndex(LONG* pVal) override;
  HRESULT put_LowBEIndex(LONG newVal) override;
  HRESULT get_MidBEIndex(LONG* pVal) override;
  HRESULT put_MidBEIndex(LONG newVal) override;
  HRESULT get_MultFlag(VARIANT_BOOL* pVal) override;
  HRESULT put_MultFlag(VARIANT_BOOL newVal) override;
  HRESULT get_NumIterations(LONG* pVal) override;
  HRESULT put_NumIterations(LONG newVal) override;
  HRESULT get_Parent(ISpectrumDataset** pVal) override;
  HRESULT get_Peaks(IPeakList** pVal) override;
  HRESULT get_Properties(IPropertyList** pVal) override;
  HRESULT ReadRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT get_WasFitted(VARIANT_BOOL* pVal) override;
  HRESULT put_WasFitted(VARIANT_BOOL newVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_Npts(LONG* pVal) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_ObjectRef(IDispatch** pVal) override;
  HRESULT put_ObjectRef(IDispatch* newVal) override;
  HRESULT get_Maximum(LONG* pVal) override;
  HRESULT put_Maximum(LONG newVal) override;
  HRESULT get_MaxOffset(LONG* pVal) override;
  HRESULT put_MaxOffset(LONG newVal) override;
  HRESULT get_NumEndPtsAveraged(LONG* pVal) override;
  HRESULT put_NumEndPtsAveraged(LONG newVal) override;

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
