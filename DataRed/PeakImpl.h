/*
 * Declares the peak object, which combines client-visible properties with the C++ entry points
 * InitPeak and weakReference. Construction has two stages: the constructor gives the peak its ID
 * and its weak-reference cell, and FinalConstruct then creates the three owned children. InitPeak
 * can follow to fill in measured values; without it the defaults below apply. An envelope is
 * readable only once the peak is fitted, has an owner and has had an array stored.
 */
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

class TPeakImpl : public com::Object<com::Dual<IPeak>, com::SupportsErrorInfo<IPeak>>, public spectrel::OwnedObjectBase {
 public:
  TPeakImpl();
  // The child pointers are null until this has run, so the getters for properties, annotations and
  // constraints depend on it.
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  HRESULT AddConstraint(EnumPkConstraintTypes Type, EnumPkParamTypes Param, IPeak* Master, EnumPkParamTypes MasterParam,
                        double Constant, IPeakFitConstraint** ppConstraint) override;
  HRESULT get_Annotations(IAnnotationCollection** pVal) override;
  HRESULT get_Area(double* pVal) override;
  HRESULT put_Area(double newVal) override;
  HRESULT get_AsymmPct(double* pVal) override;
  HRESULT put_AsymmPct(double newVal) override;
  HRESULT get_Be(double* pVal) override;
  HRESULT put_Be(double newVal) override;
  HRESULT get_ChemicalID(BSTR* pVal) override;
  HRESULT put_ChemicalID(BSTR newVal) override;
  HRESULT get_Constraints(IPeakFitConstraintCollection** pVal) override;
  HRESULT get_DisplayName(BSTR* pVal) override;
  HRESULT put_DisplayName(BSTR newVal) override;
  HRESULT get_EnvDataType(EnumDataTypes* pVal) override;
  HRESULT put_EnvDataType(EnumDataTypes newVal) override;
  HRESULT get_EnvelopeArray(VARIANT* pVal) override;
  HRESULT put_EnvelopeArray(VARIANT newVal) override;
  HRESULT get_Fwhm(double* pVal) override;
  HRESULT put_Fwhm(double newVal) override;
  HRESULT get_GaussPct(double* pVal) override;
  HRESULT put_GaussPct(double newVal) override;
  HRESULT get_Height(double* pVal) override;
  HRESULT put_Height(double newVal) override;
  HRESULT get_ID(LONG* pVal) override;
  HRESULT put_ID(LONG newVal) override;
  HRESULT get_IsFitted(VARIANT_BOOL* pVal) override;
  HRESULT put_IsFitted(VARIANT_BOOL newVal) override;
  HRESULT get_Parent(ICompositionGroup** pVal) override;
  HRESULT get_PeakGroupID(LONG* pVal) override;
  HRESULT put_PeakGroupID(LONG newVal) override;
  HRESULT get_Properties(IPropertyList** pVal) override;
  HRESULT ReadRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_SensitivityFactor(double* pVal) override;
  HRESULT put_SensitivityFactor(double newVal) override;
  HRESULT get_SpreadsheetID(LONG* pVal) override;
  HRESULT put_SpreadsheetID(LONG newVal) override;
  HRESULT get_SpreadsheetRow(LONG* pVal) override;
  HRESULT put_SpreadsheetRow(LONG newVal) override;
  HRESULT get_SrcEnergy(double* pVal) override;
  HRESULT put_SrcEnergy(double newVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_SensFactorExp(double* pVal) override;
  HRESULT put_SensFactorExp(double newVal) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_ObjectRef(IDispatch** pVal) override;
  HRESULT put_ObjectRef(IDispatch* newVal) override;
  HRESULT get_IsIncluded(VARIANT_BOOL* pVal) override;
  HRESULT put_IsIncluded(VARIANT_BOOL newVal) override;

  // Sets a peak up as measured in a composition group, with a fresh ID; a peak that is
  // not fitted takes the group's area and has no envelope.
  HRESULT InitPeak(double be, double fwhm, double height, double gaussPct, double asymmPct, bool isFitted,
                   double sensFactorExp, ICompositionGroup* group);

  // A reference that does not keep this peak alive and is empty once the peak is gone.
  std::weak_ptr<IPeak* const> weakReference() const { return m_Self; }

 private:
  // Weak references handed out by weakReference expire when FinalRelease resets this pointer. The
  // pointee is const, so a holder cannot redirect the address.
  std::shared_ptr<IPeak* const> m_Self;
  // Has no default here because the constructor draws it from the peak serials; InitPeak draws
  // another.
  LONG m_ID;
  com::Bstr m_DisplayName;
  com::Bstr m_ChemicalID;
  // Left alone by InitPeak, unlike the exponent in m_SensFactorExp.
  double m_SensitivityFactor = 0.0;
  double m_Be = 0.0;
  double m_Fwhm = 0.0;
  double m_Height = 0.0;
  double m_Area = 0.0;
  double m_GaussPct = 0.0;
  double m_AsymmPct = 0.0;
  double m_SrcEnergy = 0.0;
  // Applies only to a peak that has not been through InitPeak, which overwrites it with its
  // argument.
  double m_SensFactorExp = 0.7;
  // Its length is whatever was stored and need not match the group's point count;
  // get_EnvelopeArray uses the smaller of the two.
  std::vector<LONG> m_EnvelopeArray;
  // Separates an envelope stored with no points from none stored at all, which the vector's size
  // could not do.
  bool m_HasEnvelope = false;
  // Row and ID together form the key used by get_SSRowID of the peak list; InitPeak sets both to
  // 0.
  LONG m_SpreadsheetRow = 0;
  LONG m_SpreadsheetID = 0;
  // Decides whether the envelope may be read, but does not say whether one has been stored.
  bool m_IsFitted = false;
  LONG m_PeakGroupID = 0;
  com::Variant m_Tag;
  // Both flags hold the caller's raw VARIANT_BOOL. A new peak starts out visible but not included.
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  VARIANT_BOOL m_IsIncluded = VARIANT_FALSE;
  // The three children are made in FinalConstruct with this peak as owner and let go in
  // FinalRelease.
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  com::ComPtr<TPeakFitConstraintCollectionImpl> m_Constraints;
  // An object of the client's choosing, not a child: it is given no owner and is merely dropped in
  // FinalRelease.
  com::ComPtr<IDispatch> m_ObjectRef;
};
