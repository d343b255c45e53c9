/*
 * Supplies three COM classes that answer calls on a peak, a peak descriptor and a composition
 * group with the failure code E_NOTIMPL. No method reads its arguments, writes an out parameter or
 * calls another method, and the classes declare no fields, so calls may come in any order and
 * leave nothing behind. The bodies cover the members of the three data interfaces; IUnknown and
 * IDispatch members are not overridden here and are left to the com::Object and com::Dual bases.
 * What a test can use is therefore the object's identity and its interface type, not its data.
 */
#pragma once
// Implementations of the library's interfaces that are not objects of the library, as a
// client could write them: the library must refuse to own or track them.
#include "com/Com.h"
#include "interfaces/Spectrel.h"

// Has the interface type of a peak but none of the data. Because E_NOTIMPL is a failure HRESULT,
// code that reads a property before checking whose object it holds gets that failure from the peak
// itself. The override keyword ties each signature to IPeak: a changed parameter type there stops
// compilation here, and a new pure virtual member leaves this class abstract until it is answered.
class ForeignPeak : public com::Object<com::Dual<IPeak>> {
 public:
  // Returns before looking at either peak pointer or the constraint slot, so null arguments give
  // the same result as valid ones. The slot keeps whatever the caller put in it; a caller that
  // starts it at null can tell that no constraint was made.
  HRESULT AddConstraint(EnumPkConstraintTypes, EnumPkParamTypes, IPeak*, EnumPkParamTypes, double,
                        IPeakFitConstraint**) override {
    return E_NOTIMPL;
  }
  HRESULT get_Annotations(IAnnotationCollection**) override { return E_NOTIMPL; }
  HRESULT get_Area(double*) override { return E_NOTIMPL; }
  HRESULT put_Area(double) override { return E_NOTIMPL; }
  HRESULT get_AsymmPct(double*) override { return E_NOTIMPL; }
  HRESULT put_AsymmPct(double) override { return E_NOTIMPL; }
  HRESULT get_Be(double*) override { return E_NOTIMPL; }
  HRESULT put_Be(double) override { return E_NOTIMPL; }
  HRESULT get_ChemicalID(BSTR*) override { return E_NOTIMPL; }
  // The string is neither kept nor freed, so it stays the caller's to release, as COM expects for
  // an input BSTR.
  HRESULT put_ChemicalID(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Constraints(IPeakFitConstraintCollection**) override { return E_NOTIMPL; }
  HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DisplayName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_EnvDataType(EnumDataTypes*) override { return E_NOTIMPL; }
  HRESULT put_EnvDataType(EnumDataTypes) override { return E_NOTIMPL; }
  // The VARIANT is not even set to VT_EMPTY. A caller that will clear it after the call must have
  // initialised it first, or VariantClear would act on indeterminate contents.
  HRESULT get_EnvelopeArray(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_EnvelopeArray(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Fwhm(double*) override { return E_NOTIMPL; }
  HRESULT put_Fwhm(double) override { return E_NOTIMPL; }
  HRESULT get_GaussPct(double*) override { return E_NOTIMPL; }
  HRESULT put_GaussPct(double) override { return E_NOTIMPL; }
  HRESULT get_Height(double*) override { return E_NOTIMPL; }
  HRESULT put_Height(double) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsFitted(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsFitted(VARIANT_BOOL) override { return E_NOTIMPL; }
  // Gives out no group, so the peak cannot be traced to an owner through this property.
  HRESULT get_Parent(ICompositionGroup**) override { return E_NOTIMPL; }
  HRESULT get_PeakGroupID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_PeakGroupID(LONG) override { return E_NOTIMPL; }
  HRESULT get_Properties(IPropertyList**) override { return E_NOTIMPL; }
  HRESULT ReadRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  HRESULT get_SensitivityFactor(double*) override { return E_NOTIMPL; }
  HRESULT put_SensitivityFactor(double) override { return E_NOTIMPL; }
  HRESULT get_SpreadsheetID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SpreadsheetID(LONG) override { return E_NOTIMPL; }
  HRESULT get_SpreadsheetRow(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SpreadsheetRow(LONG) override { return E_NOTIMPL; }
  HRESULT get_SrcEnergy(double*) override { return E_NOTIMPL; }
  HRESULT put_SrcEnergy(double) override { return E_NOTIMPL; }
  HRESULT WriteRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  HRESULT get_SensFactorExp(double*) override { return E_NOTIMPL; }
  HRESULT put_SensFactorExp(double) override { return E_NOTIMPL; }
  HRESULT get_Tag(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Tag(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ObjectRef(IDispatch**) override { return E_NOTIMPL; }
  // Takes no reference on the object passed in, so setting it neither extends that object's
  // lifetime nor forms a reference cycle.
  HRESULT put_ObjectRef(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_IsIncluded(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsIncluded(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// Follows the same pattern as ForeignPeak for the descriptor interface. The getter and setter
// types differ for several properties, and the overrides have to match them exactly; making a pair
// agree here alone would no longer override the interface's member.
class ForeignPeakDescriptor : public com::Object<com::Dual<IPeakDescriptor>> {
 public:
  HRESULT get_Mean(double*) override { return E_NOTIMPL; }
  HRESULT put_Mean(double) override { return E_NOTIMPL; }
  HRESULT get_Fwhm(double*) override { return E_NOTIMPL; }
  HRESULT put_Fwhm(double) override { return E_NOTIMPL; }
  // One of the mismatched pairs: the height is read through a LONG pointer but set from a double,
  // whereas the mean uses double both ways.
  HRESULT get_Height(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Height(double) override { return E_NOTIMPL; }
  HRESULT get_Background(double*) override { return E_NOTIMPL; }
  HRESULT put_Background(double) override { return E_NOTIMPL; }
  HRESULT get_Area(double*) override { return E_NOTIMPL; }
  HRESULT put_Area(double) override { return E_NOTIMPL; }
  HRESULT get_LowIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LowIndex(double) override { return E_NOTIMPL; }
  HRESULT get_MidIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MidIndex(double) override { return E_NOTIMPL; }
  HRESULT get_HighIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_HighIndex(double) override { return E_NOTIMPL; }
  HRESULT get_IndexofMaximum(LONG*) override { return E_NOTIMPL; }
  HRESULT put_IndexofMaximum(double) override { return E_NOTIMPL; }
  HRESULT get_BackgroundType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundType(double) override { return E_NOTIMPL; }
  HRESULT get_IsMultiplet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  // The setter takes a double although the getter yields a VARIANT_BOOL, so callers pass a number
  // here, not a VARIANT_BOOL.
  HRESULT put_IsMultiplet(double) override { return E_NOTIMPL; }
  // Copies nothing and does not touch the source, so a null source, another descriptor or this
  // same object all give E_NOTIMPL.
  HRESULT Assign(IPeakDescriptor*) override { return E_NOTIMPL; }
};

// A composition group whose every member answers E_NOTIMPL: a client's own implementation,
// and the base of the tests' stand-in groups, which answer what their tests need.
class CompositionGroupStub : public com::Object<com::Dual<ICompositionGroup>> {
 public:
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  HRESULT get_HighBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_HighBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_LowBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LowBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_Area(double*) override { return E_NOTIMPL; }
  HRESULT put_Area(double) override { return E_NOTIMPL; }
  HRESULT get_BackgroundDataType(EnumDataTypes*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundDataType(EnumDataTypes) override { return E_NOTIMPL; }
  HRESULT get_BackgroundType(EnumBackgroundType*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundType(EnumBackgroundType) override { return E_NOTIMPL; }
  HRESULT get_BackgroundXValues(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundXValues(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_BackgroundYValues(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundYValues(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Chisquare(double*) override { return E_NOTIMPL; }
  HRESULT put_Chisquare(double) override { return E_NOTIMPL; }
  HRESULT get_CompositeArray(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_CompositeArray(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_CompositeDataType(EnumDataTypes*) override { return E_NOTIMPL; }
  HRESULT put_CompositeDataType(EnumDataTypes) override { return E_NOTIMPL; }
  HRESULT get_MidBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MidBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_MultFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_MultFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_NumIterations(LONG*) override { return E_NOTIMPL; }
  HRESULT put_NumIterations(LONG) override { return E_NOTIMPL; }
  HRESULT get_Parent(ISpectrumDataset**) override { return E_NOTIMPL; }
  // A derived group that hands out a list here must add a reference for the caller, following the
  // COM rule for returned interface pointers. This version leaves the slot unwritten, so there is
  // nothing to release.
  HRESULT get_Peaks(IPeakList**) override { return E_NOTIMPL; }
  HRESULT get_Properties(IPropertyList**) override { return E_NOTIMPL; }
  HRESULT ReadRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  HRESULT get_Tag(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Tag(VARIANT) override { return E_NOTIMPL; }
  // An override that reports true should write VARIANT_TRUE, which is -1, not 1; a caller
  // comparing with VARIANT_TRUE would miss the latter.
  HRESULT get_WasFitted(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_WasFitted(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT WriteRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  // The point count has no setter in this class, so a derived group that needs one must supply it
  // through this getter.
  HRESULT get_Npts(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ObjectRef(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ObjectRef(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_Maximum(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Maximum(LONG) override { return E_NOTIMPL; }
  HRESULT get_MaxOffset(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MaxOffset(LONG) override { return E_NOTIMPL; }
  HRESULT get_NumEndPtsAveraged(LONG*) override { return E_NOTIMPL; }
  HRESULT put_NumEndPtsAveraged(LONG) override { return E_NOTIMPL; }
};
