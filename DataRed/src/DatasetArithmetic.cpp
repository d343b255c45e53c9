// The dataset members that derive new spectra or change counts: arithmetic, resampling,
// alignment, smoothing, derivative and integral, and satellite subtraction.
#include <string>
#include <utility>

#include "spectrelcore/Calculus.h"
#include "DataReductionEngineImpl.h"
#include "spectrelcore/Satellites.h"
#include "spectrelcore/Smoothing.h"
#include "SpectrumDatasetImpl.h"
#include "spectrelcore/SpectrumMath.h"
#include "XRaySatelliteGroupImpl.h"

namespace {

// The implementation behind a dataset argument; datasets of other libraries are refused.
TSpectrumDatasetImpl& datasetOf(ISpectrumDataset* dataset) {
  // The callers rule out null first, each with its own error code, so a failure here means a
  // foreign object.
  auto* impl = com::implementationOf<TSpectrumDatasetImpl>(dataset);
  if (!impl) com::fail(E_INVALIDARG);
  return *impl;
}

}  // namespace

// Copies member by member into a new dataset, so a member added to the class has to be added here
// too or clones will lack it. The undo data for integration and differentiation is left out: a
// clone starts without a calculus chain.
com::ComPtr<TSpectrumDatasetImpl> TSpectrumDatasetImpl::cloned() const {
  com::ComPtr<TSpectrumDatasetImpl> copy = spectrel::makeOwned<TSpectrumDatasetImpl>();
  copy->m_Spectrum = m_Spectrum;
  // The history nests: cloning a clone of A gives CloneOf(CloneOf(A)).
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

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::add(ISpectrumDataset* Addend) {
  if (!Addend) com::fail(E_POINTER);
  // The sum starts from a new dataset, not from a clone, so name, comment, times and the other
  // descriptive members of both operands are not carried over.
  com::ComPtr<TSpectrumDatasetImpl> sum = spectrel::makeOwned<TSpectrumDatasetImpl>();
  sum->m_Spectrum = spectrel::Add(m_Spectrum, datasetOf(Addend).m_Spectrum);
  return sum;
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::subtract(ISpectrumDataset* Subtrahend) {
  if (!Subtrahend) com::fail(E_POINTER);
  com::ComPtr<TSpectrumDatasetImpl> difference = spectrel::makeOwned<TSpectrumDatasetImpl>();
  // This dataset is the minuend. As with add, the result has only a spectrum, without the
  // descriptive members.
  difference->m_Spectrum = spectrel::Subtract(m_Spectrum, datasetOf(Subtrahend).m_Spectrum);
  return difference;
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::clone() { return cloned(); }

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::bckgSubtract(LONG Constant) {
  com::ComPtr<TSpectrumDatasetImpl> result = cloned();
  // The clone supplies the descriptive members, and its whole spectrum is then replaced. That
  // includes the CloneOf history, so the result shows the history that BckgSubtract returned.
  // Scaling works the same way.
  result->m_Spectrum = spectrel::BckgSubtract(m_Spectrum, Constant);
  return result;
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::scale(double Factor) {
  com::ComPtr<TSpectrumDatasetImpl> result = cloned();
  result->m_Spectrum = spectrel::Scale(m_Spectrum, Factor);
  return result;
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::resampleSpectrum(double NewLBe, double NewDBe, bool RespectXShift) {
  // The new spectrum is computed before the clone is made, so refused arguments cost no copy, and
  // it can then be moved into place.
  spectrel::SpectrumData resampled = spectrel::ResampleSpectrum(m_Spectrum, NewLBe, NewDBe, RespectXShift);
  com::ComPtr<TSpectrumDatasetImpl> result = cloned();
  result->m_Spectrum = std::move(resampled);
  return result;
}

// This dataset is the reference and stays unchanged. The target gets a new Y scale and offset
// while its counts remain as they are, and the caller's pointer is read but not replaced.
void TSpectrumDatasetImpl::alignSpectrum(double BeToMatch1, double BeToMatch2, ISpectrumDataset** SpectrumToChange) {
  if (!SpectrumToChange) com::fail(E_POINTER);
  ISpectrumDataset* target = *SpectrumToChange;
  if (!target) com::fail(E_INVALIDARG);
  const spectrel::DisplayTransform transform =
      spectrel::AlignSpectrum(m_Spectrum, BeToMatch1, BeToMatch2, datasetOf(target).m_Spectrum);
  // Through the properties, so that a locked dataset refuses with its own message.
  COM_CHECK(target->put_YScale(transform.YScale));
  COM_CHECK(target->put_YOffset(transform.YOffset));
}

double TSpectrumDatasetImpl::counts(double Be) {
  // The reference energy is the shared one kept by the engine, so the first call in a process may
  // read the registry.
  return spectrel::Counts(m_Spectrum, Be, spectrel::GetReferenceEnergy());
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::smooth(EnumSmoothType Type, LONG NumPoints) {
  spectrel::SpectrumData smoothed = spectrel::Smooth(m_Spectrum, Type, NumPoints);
  com::ComPtr<TSpectrumDatasetImpl> result = cloned();
  result->m_Spectrum = std::move(smoothed);
  return result;
}

// Wraps a finished step in a new dataset. The undo data travels with the result, not with the
// source, so a following integrate or differentiate on that result can use it. Descriptive members
// are not copied.
com::ComPtr<TSpectrumDatasetImpl> TSpectrumDatasetImpl::calculusStep(spectrel::CalculusResult step) {
  com::ComPtr<TSpectrumDatasetImpl> result = spectrel::makeOwned<TSpectrumDatasetImpl>();
  result->m_Spectrum = std::move(step.Spectrum);
  result->m_UndoIntegrate = std::move(step.UndoIntegrate);
  result->m_UndoDifferentiate = std::move(step.UndoDifferentiate);
  return result;
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::differentiate() {
  // Both undo members go in, whichever kind of step came before; this dataset itself is not
  // changed.
  return calculusStep(spectrel::Differentiate(m_Spectrum, m_UndoIntegrate, m_UndoDifferentiate));
}

com::ComPtr<ISpectrumDataset> TSpectrumDatasetImpl::integrate() {
  return calculusStep(spectrel::Integrate(m_Spectrum, m_UndoIntegrate, m_UndoDifferentiate));
}

// Unlike the other operations here, this one changes the dataset in place and returns nothing.
void TSpectrumDatasetImpl::subtractSatellites(IXRaySatelliteGroup* Satellites) {
  if (!Satellites) com::fail(E_INVALIDARG);
  auto* groupObject = com::implementationOf<TXRaySatelliteGroupImpl>(Satellites);
  if (!groupObject) throw SpectrelError("Invalid Satellite group in SubtractSatellites");
  // The group object can exist before its satellite data has been set, so the inner pointer needs
  // a test of its own.
  const spectrel::TSatelliteGroup* group = groupObject->group();
  if (!group) throw SpectrelError("Use of satellite group before it is initialized");
  // The lock is tested after the arguments but before the first write, so a refusal of either kind
  // leaves the counts alone.
  checkUnlocked();
  // The new counts are complete before they are assigned; if the subtraction throws, the old
  // counts, the calculus chain and the flag all stay.
  m_Spectrum.Counts = spectrel::SubtractSatellites(m_Spectrum.Counts, m_Spectrum.DBe, *group);
  // Undo data kept from an earlier step belongs to the counts just replaced, and a later integrate
  // or differentiate must not build on it.
  forgetCalculusChain();
  m_SatelliteSubtracted = true;
}
