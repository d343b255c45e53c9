#pragma once
// One photoelectron line of a spectrum: position, shape, identification, the inputs of
// quantification and, once fitted, its envelope over the points of its composition group.
#include <memory>
#include <vector>

#include "AnnotationCollectionImpl.h"
#include "OwnedObject.h"
#include "PeakFitConstraintCollectionImpl.h"
#include "PropertyListImpl.h"
#include "interfaces/Spectrel.h"

class TPeakImpl : public com::Object<IPeakImpl<TPeakImpl>, com::SupportsErrorInfo<IPeak>>,
                  public spectrel::OwnedObjectBase,
                  public spectrel::ReportsAs<CLSID_Peak> {
 public:
  TPeakImpl();
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  TARNEX_DECL_IPEAK

  // Sets a peak up as measured in a composition group, with a fresh ID; a peak that is
  // not fitted takes the group's area and has no envelope.
  HRESULT InitPeak(double be, double fwhm, double height, double gaussPct, double asymmPct, bool isFitted,
                   double sensFactorExp, ICompositionGroup* group);

  // A reference that does not keep this peak alive and is empty once the peak is gone.
  std::weak_ptr<IPeak* const> weakReference() const { return m_Self; }

 private:
  std::shared_ptr<IPeak* const> m_Self;
  LONG m_ID;
  com::Bstr m_DisplayName;
  com::Bstr m_ChemicalID;
  double m_SensitivityFactor = 0.0;
  double m_Be = 0.0;
  double m_Fwhm = 0.0;
  double m_Height = 0.0;
  double m_Area = 0.0;
  double m_GaussPct = 0.0;
  double m_AsymmPct = 0.0;
  double m_SrcEnergy = 0.0;
  double m_SensFactorExp = 0.7;
  std::vector<LONG> m_EnvelopeArray;
  bool m_HasEnvelope = false;
  LONG m_SpreadsheetRow = 0;
  LONG m_SpreadsheetID = 0;
  bool m_IsFitted = false;
  LONG m_PeakGroupID = 0;
  com::Variant m_Tag;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  VARIANT_BOOL m_IsIncluded = VARIANT_FALSE;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  com::ComPtr<TPeakFitConstraintCollectionImpl> m_Constraints;
  com::ComPtr<IDispatch> m_ObjectRef;
};
