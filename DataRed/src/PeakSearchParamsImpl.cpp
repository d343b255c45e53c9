/*
 * Gives clients access to the peak search coefficients by reading and writing the shared structure
 * behind PeakSearchCoeffs. The object holds no state of its own, so a change made through one
 * instance shows in the others.
 */
#include "PeakSearchParamsImpl.h"

#include "spectrelcore/PeakSearch.h"

namespace {

spectrel::ClassRegistration<TPeakSearchParamsImpl> registration(CLSID_PeakSearchParams, spectrel::ClassKind::Plain);

}  // namespace

double TPeakSearchParamsImpl::incCoeff() { return PeakSearchCoeffs().IncCoeff; }
// Narrowed to float on the way in, so 0.1 reads back as about 0.1000000015.
void TPeakSearchParamsImpl::setIncCoeff(double newVal) { PeakSearchCoeffs().IncCoeff = static_cast<float>(newVal); }
double TPeakSearchParamsImpl::edgeCoeff() { return PeakSearchCoeffs().EdgeCoeff; }
void TPeakSearchParamsImpl::setEdgeCoeff(double newVal) { PeakSearchCoeffs().EdgeCoeff = static_cast<float>(newVal); }
double TPeakSearchParamsImpl::multipletDeltaChCoeff() { return PeakSearchCoeffs().MultipletDeltaChCoeff; }

void TPeakSearchParamsImpl::setMultipletDeltaChCoeff(double newVal) {
  PeakSearchCoeffs().MultipletDeltaChCoeff = static_cast<float>(newVal);
}

double TPeakSearchParamsImpl::sdCoeff() { return PeakSearchCoeffs().SdCoeff; }
void TPeakSearchParamsImpl::setSdCoeff(double newVal) { PeakSearchCoeffs().SdCoeff = static_cast<float>(newVal); }
// Resets the shared values, which also undoes changes made through other instances.
void TPeakSearchParamsImpl::restoreDefaults() { RestorePeakSearchDefaults(); }
