// The dataset members that derive new spectra or change counts: arithmetic, resampling,
// alignment, smoothing, derivative and integral, and satellite subtraction.
#include <string>
#include <utility>

#include "Calculus.h"
#include "DataReductionEngineImpl.h"
#include "Satellites.h"
#include "Smoothing.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"
#include "SpectrumMath.h"
#include "XRaySatelliteGroupImpl.h"

namespace {

// Runs a member's body under the dataset's interface and class ids. Bodies may throw, as datasetOf
// does, so work that can fail belongs inside the lambda.
template <class Body>
HRESULT guardedArithmetic(Body&& body) {
  return spectrel::guarded(IID_ISpectrumDataset, CLSID_SpectrumDataset, std::forward<Body>(body));
}

// The implementation behind a dataset argument; datasets of other libraries are refused.
TSpectrumDatasetImpl& datasetOf(ISpectrumDataset* dataset) {
  // The arithmetic needs direct access to m_Spectrum, which the interface pointer alone doesn't
  // give.
  auto* impl = com::implementationOf<TSpectrumDatasetImpl>(dataset);
  if (!impl) com::fail(E_INVALIDARG);
  return *impl;
}

// Takes the smart pointer by value and detaches it, so the one reference it held passes to the
// caller. Value must already have been checked for null.
HRESULT handOut(com::ComPtr<TSpectrumDatasetImpl> dataset, ISpectrumDataset** Value) {
  *Value = dataset.detach();
  return S_OK;
}

}  // namespace

// Copies the spectrum and its descriptive fields one by one into a new owned object. Fields not
// listed, among them the undo records used by Differentiate and Integrate, keep the values a new
// dataset starts with. A new field that derived spectra should carry has to be added here, since
// BckgSubtract, Scale, ResampleSpectrum and Smooth all start from this copy.
com::ComPtr<TSpectrumDatasetImpl> TSpectrumDatasetImpl::cloned() const {
  com::ComPtr<TSpectrumDatasetImpl> copy = spectrel::makeOwned<TSpectrumDatasetImpl>();
  copy->m_Spectrum = m_Spectrum;
  // Wraps the history instead of replacing it: a spectrum with history A becomes CloneOf(A), and a
  // clone of that becomes CloneOf(CloneOf(A)).
  copy->m_Spectrum.History = "CloneOf(" + m_Spectrum.History + ")";
  copy->m_Dither = m_Dither;
  copy->m_Hlin = m_Hlin;
  copy->m_Sig = m_Sig;
  copy->m_IsScanned = m_IsScanned;
  copy->m_EndTime = m_EndTime;
  copy->m_StartTime = m_StartTime;
  copy->m_CenterBE = m_CenterBE;
  copy->m_NScans = m_NScans;
  copy->m_DwellMs = m_DwellMs;
  copy->m_ScriptLineNumber = m_ScriptLineNumber;
  copy->m_SpotSize = m_SpotSize;
  copy->m_Xray = m_Xray;
  copy->m_Method = m_Method;
  copy->m_ExperimentName = m_ExperimentName;
  copy->m_Comment = m_Comment;
  copy->m_Name = m_Name;
  copy->m_ProjectName = m_ProjectName;
  copy->m_Template = m_Template;
  copy->m_Recipe = m_Recipe;
  copy->m_SFunction = m_SFunction;
  copy->m_SOperator = m_SOperator;
  copy->m_XRayType = m_XRayType;
  copy->m_Region = m_Region;
  copy->m_Cycle = m_Cycle;
  copy->m_GroupID = m_GroupID;
  copy->m_Resolution = m_Resolution;
  copy->m_FGeV = m_FGeV;
  copy->m_DetWidth = m_DetWidth;
  copy->m_Visible = m_Visible;
  copy->m_SensFactorExp = m_SensFactorExp;
  copy->m_SatelliteSubtracted = m_SatelliteSubtracted;
  copy->m_SpotType = m_SpotType;
  return copy;
}

// The sum starts from a new dataset, not from cloned(), because it has two parents. Only the
// spectrum is filled in, so names, times and other descriptive fields keep their starting values.
// Subtract works the same way.
HRESULT TSpectrumDatasetImpl::Add(ISpectrumDataset* Addend, ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value || !Addend) return E_POINTER;
    com::ComPtr<TSpectrumDatasetImpl> sum = spectrel::makeOwned<TSpectrumDatasetImpl>();
    sum->m_Spectrum = spectrel::Add(m_Spectrum, datasetOf(Addend).m_Spectrum);
    return handOut(std::move(sum), Value);
  });
}

HRESULT TSpectrumDatasetImpl::Subtract(ISpectrumDataset* Subtrahend, ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value || !Subtrahend) return E_POINTER;
    com::ComPtr<TSpectrumDatasetImpl> difference = spectrel::makeOwned<TSpectrumDatasetImpl>();
    difference->m_Spectrum = spectrel::Subtract(m_Spectrum, datasetOf(Subtrahend).m_Spectrum);
    return handOut(std::move(difference), Value);
  });
}

HRESULT TSpectrumDatasetImpl::Clone(ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    // An occupied slot is refused, since handOut would overwrite the pointer without releasing it.
    if (*Value) return E_INVALIDARG;
    return handOut(cloned(), Value);
  });
}

HRESULT TSpectrumDatasetImpl::BckgSubtract(LONG Constant, ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    // The clone supplies the descriptive fields, and its spectrum is then replaced as a whole. The
    // calculation reads this object's m_Spectrum, not the clone's, so the CloneOf text doesn't
    // enter the result's history. Scale follows the same pattern.
    com::ComPtr<TSpectrumDatasetImpl> result = cloned();
    result->m_Spectrum = spectrel::BckgSubtract(m_Spectrum, Constant);
    return handOut(std::move(result), Value);
  });
}

HRESULT TSpectrumDatasetImpl::Scale(double Factor, ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    com::ComPtr<TSpectrumDatasetImpl> result = cloned();
    result->m_Spectrum = spectrel::Scale(m_Spectrum, Factor);
    return handOut(std::move(result), Value);
  });
}

HRESULT TSpectrumDatasetImpl::ResampleSpectrum(double NewLBe, double NewDBe, VARIANT_BOOL RespectXShift,
                                               ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    // Computed before the clone is made, so a refused grid costs no copy. The comparison with 0
    // accepts VARIANT_TRUE, which is -1, as well as any other nonzero value.
    spectrel::SpectrumData resampled = spectrel::ResampleSpectrum(m_Spectrum, NewLBe, NewDBe, RespectXShift != 0);
    com::ComPtr<TSpectrumDatasetImpl> result = cloned();
    result->m_Spectrum = std::move(resampled);
    return handOut(std::move(result), Value);
  });
}

// This spectrum is the reference and the argument is the one adjusted. The parameter is a pointer
// to a pointer, but the dataset it names is changed in place and the pointer itself is not
// replaced. Only the display scale and offset are set here; the target's counts are not rewritten.
HRESULT TSpectrumDatasetImpl::AlignSpectrum(double BeToMatch1, double BeToMatch2,
                                            ISpectrumDataset** SpectrumToChange) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!SpectrumToChange) return E_POINTER;
    ISpectrumDataset* target = *SpectrumToChange;
    if (!target) return E_INVALIDARG;
    const spectrel::DisplayTransform transform =
        spectrel::AlignSpectrum(m_Spectrum, BeToMatch1, BeToMatch2, datasetOf(target).m_Spectrum);
    // Through the properties, so that a locked dataset refuses with its own message.
    COM_CHECK(target->put_YScale(transform.YScale));
    COM_CHECK(target->put_YOffset(transform.YOffset));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_Counts(double Be, double* Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = spectrel::Counts(m_Spectrum, Be, spectrel::GetReferenceEnergy());
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::Smooth(EnumSmoothType Type, LONG NumPoints, ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    // Smoothing runs on the original spectrum first; an error there leaves nothing to undo.
    spectrel::SpectrumData smoothed = spectrel::Smooth(m_Spectrum, Type, NumPoints);
    com::ComPtr<TSpectrumDatasetImpl> result = cloned();
    result->m_Spectrum = std::move(smoothed);
    return handOut(std::move(result), Value);
  });
}

// Both undo records go into the calculation, and the ones it returns are stored in the new
// dataset, not in this one. The next Differentiate or Integrate on the result therefore continues
// from them. Since the result is a new dataset and not a clone, descriptive fields are not carried
// over. Integrate mirrors this.
HRESULT TSpectrumDatasetImpl::Differentiate(ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    spectrel::CalculusResult derivative = spectrel::Differentiate(m_Spectrum, m_UndoIntegrate, m_UndoDifferentiate);
    com::ComPtr<TSpectrumDatasetImpl> result = spectrel::makeOwned<TSpectrumDatasetImpl>();
    result->m_Spectrum = std::move(derivative.Spectrum);
    result->m_UndoIntegrate = std::move(derivative.UndoIntegrate);
    result->m_UndoDifferentiate = std::move(derivative.UndoDifferentiate);
    return handOut(std::move(result), Value);
  });
}

HRESULT TSpectrumDatasetImpl::Integrate(ISpectrumDataset** Value) {
  return guardedArithmetic([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    spectrel::CalculusResult integral = spectrel::Integrate(m_Spectrum, m_UndoIntegrate, m_UndoDifferentiate);
    com::ComPtr<TSpectrumDatasetImpl> result = spectrel::makeOwned<TSpectrumDatasetImpl>();
    result->m_Spectrum = std::move(integral.Spectrum);
    result->m_UndoIntegrate = std::move(integral.UndoIntegrate);
    result->m_UndoDifferentiate = std::move(integral.UndoDifferentiate);
    return handOut(std::move(result), Value);
  });
}

// Unlike the other operations here, this changes the dataset's own counts and hands out no new
// object. The group is validated first and the lock is checked next, so a refusal at either point
// leaves the spectrum as it was.
HRESULT TSpectrumDatasetImpl::SubtractSatellites(IXRaySatelliteGroup* Satellites) {
  return spectrel::guarded(IID_ISpectrumDataset2, CLSID_SpectrumDataset, [&]() -> HRESULT {
    if (!Satellites) return E_INVALIDARG;
    auto* groupObject = com::implementationOf<TXRaySatelliteGroupImpl>(Satellites);
    if (!groupObject) throw SpectrelError("Invalid Satellite group in SubtractSatellites");
    const spectrel::TSatelliteGroup* group = groupObject->group();
    // A group object can exist before it has any satellite data, so its content needs a check of
    // its own.
    if (!group) throw SpectrelError("Use of satellite group before it is initialized");
    checkUnlocked();
    m_Spectrum.Counts = spectrel::SubtractSatellites(m_Spectrum.Counts, m_Spectrum.DBe, *group);
    // The undo records belong to the counts before subtraction; keeping them would let a later
    // Differentiate or Integrate work from outdated data.
    forgetCalculusChain();
    m_SatelliteSubtracted = true;
    return S_OK;
  });
}
