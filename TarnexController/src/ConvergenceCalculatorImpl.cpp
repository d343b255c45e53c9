/*
 * Offers the convergence map to COM clients: the methods forward to m_Map, and valuesOf copies the
 * counts of a bin into an array that the caller then owns. Set the lower bound and step size
 * before adding points, since a point's bin is worked out when it is added and is not revised
 * afterwards.
 */
#include "ConvergenceCalculatorImpl.h"

#include "LongVector.h"

namespace {

controller::ClassRegistration registration(CLSID_ConvergenceCalculator,
                                           com::aggregatableCreator<TConvergenceCalculatorImpl>());

// The Values of a bin, from lower bound 1; an empty array for no bin.
SAFEARRAY* valuesOf(const controller::TBeNode* node) {
  const ULONG count = node ? static_cast<ULONG>(node->points.size()) : 0;
  return controller::filledLongVector("GetScatterAtBe", 1, count, [&](std::int32_t* data) {
    for (ULONG i = 0; i < count; ++i) data[i] = node->points[i].Value;
  });
}

}  // namespace

double TConvergenceCalculatorImpl::lowbe() { return m_Map.lowbe(); }
void TConvergenceCalculatorImpl::setLowbe(double newVal) { m_Map.setLowbe(newVal); }
double TConvergenceCalculatorImpl::stepsize() { return m_Map.stepsize(); }
void TConvergenceCalculatorImpl::setStepsize(double newVal) { m_Map.setStepsize(newVal); }
void TConvergenceCalculatorImpl::addBePoint(double be, LONG Value, LONG Index) { m_Map.add(be, Value, Index); }
LONG TConvergenceCalculatorImpl::count() { return m_Map.binCount(); }
double TConvergenceCalculatorImpl::calculateScore() { return m_Map.calculateScore(); }

void TConvergenceCalculatorImpl::getScatterAtBe(double be, SAFEARRAY** Values) {
  if (!Values) com::fail(E_POINTER);
  // An array already in place would be lost when overwritten, so the caller must pass in a null
  // one.
  if (*Values) com::fail(E_INVALIDARG);
  // With no bin at this energy *Values stays null, whereas getScatterAtIndex hands out an empty
  // array.
  if (const auto* node = m_Map.binOf(be)) *Values = valuesOf(node);
}

void TConvergenceCalculatorImpl::getScatterAtIndex(LONG Index, double* be, SAFEARRAY** Values) {
  if (!be || !Values) com::fail(E_POINTER);
  const auto* node = m_Map.bin(Index);
  // Built before either output is written, so a failed allocation leaves both untouched.
  SAFEARRAY* values = valuesOf(node);
  *be = node ? node->be : -999.99;
  *Values = values;
}
