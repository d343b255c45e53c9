/*
 * Lets a COM client merge detector reads into one spectrum. initialize checks the coefficients and
 * builds the calculator, mergeData feeds it one read at a time, and getSpectrumData copies out the
 * result with its valid range. Everything else depends on that calculator and raises an error
 * until an initialize has succeeded; a further successful initialize starts again with a new one.
 * Incoming arrays are checked and copied before use.
 */
#include "MergeCalculatorImpl.h"

#include <algorithm>
#include <vector>

#include "LongVector.h"

namespace {

controller::ClassRegistration registration(CLSID_MergeCalculator, com::aggregatableCreator<TMergeCalculatorImpl>());

// A one-dimensional array of elements of `size` bytes, else `invalid`; its element count.
LONG vectorLength(SAFEARRAY* array, UINT size, const char* invalid) {
  if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != size) com::fail(invalid);
  LONG lower = 0, upper = 0;
  if (HRESULT hr = SafeArrayGetLBound(array, 1, &lower); FAILED(hr)) com::fail(hr);
  if (HRESULT hr = SafeArrayGetUBound(array, 1, &upper); FAILED(hr)) com::fail(hr);
  // Works for any lower bound: 1 to 3 gives 3, and the bounds 0 to -1 of an empty vector give 0.
  return upper - lower + 1;
}

// The `count` elements of a vector of T.
template <class T>
std::vector<T> elementsOf(SAFEARRAY* array, LONG count) {
  void* data = nullptr;
  if (HRESULT hr = SafeArrayAccessData(array, &data); FAILED(hr)) com::fail(hr);
  // Copied so that the caller's array can be unlocked before any calculation starts.
  std::vector<T> values(static_cast<const T*>(data), static_cast<const T*>(data) + count);
  SafeArrayUnaccessData(array);
  return values;
}

}  // namespace

controller::MergeCalculator& TMergeCalculatorImpl::calculator() {
  if (!m_pCalculator) com::fail("MergeCalculator: not properly initialized");
  return *m_pCalculator;
}

double TMergeCalculatorImpl::lowbe() { return calculator().Lowbe(); }
double TMergeCalculatorImpl::windowWidth() { return calculator().WindowWidth(); }
LONG TMergeCalculatorImpl::pointsInSpectrum() {
  // Points is a class constant and needs no object; the call is made only for its refusal before
  // initialize.
  calculator();
  return controller::MergeCalculator::Points;
}
double TMergeCalculatorImpl::stepsize() { return calculator().Stepsize(); }
LONG TMergeCalculatorImpl::resolution() { return calculator().Resolution(); }

void TMergeCalculatorImpl::getSpectrumData(SAFEARRAY** Buffer, LONG* StartValidIndex, LONG* FirstInvalidIndex) {
  auto& merged = calculator();
  if (!Buffer || !StartValidIndex || !FirstInvalidIndex) com::fail(E_POINTER);
  const std::int32_t npts = controller::MergeCalculator::Points;
  *Buffer = controller::filledLongVector("GetSpectrumData", 0, npts, [&](std::int32_t* data) {
    const auto points = merged.Spectrum();
    std::copy(points.begin(), points.end(), data);
  });
  // The touched range runs opposite to the returned array, so its ends swap. If npts were 1000,
  // touched indexes 100 to 699 would give a first valid index of 1000 - 699 - 1 = 300 and a first
  // invalid one of 1000 - 100 = 900. The clamps stop the start from going below 0 and the end from
  // passing npts.
  const controller::IndexRange touched = merged.Touched();
  *StartValidIndex = std::max(npts - touched.high - 1, 0);
  *FirstInvalidIndex = std::min(npts - touched.low, npts);
}

void TMergeCalculatorImpl::initialize(SAFEARRAY** detCoeffs, LONG resolution, double Lowbe, double WindowWidth) {
  if (!detCoeffs || !*detCoeffs) com::fail(E_POINTER);
  // The negated comparison also refuses a NaN width.
  if (!(WindowWidth > 0) || resolution < 0 || resolution > 4) com::fail(E_INVALIDARG);
  const LONG count = vectorLength(*detCoeffs, sizeof(double),
                                  "TMergeCalculatorImpl::Initialize -- invalid detector coefficient array");
  if (count != 3) com::fail(E_INVALIDARG);
  const auto k = elementsOf<double>(*detCoeffs, count);
  const controller::CoefficientSet coefficients{k[0], k[1], k[2]};
  // Every refusal comes before the reset below, so a rejected initialize leaves the previous
  // calculator and its merged data in place.
  if (const char* refusal = controller::MergeCalculator::Refusal(coefficients, Lowbe, WindowWidth))
    com::fail(refusal, E_INVALIDARG);
  // Frees the old calculator first, so the two never exist together. If building the new one
  // throws, the object counts as uninitialized again.
  m_pCalculator.reset();
  m_pCalculator = std::make_unique<controller::MergeCalculator>(coefficients, resolution, Lowbe, WindowWidth);
}

// An empty read is refused like one of the wrong length.
void TMergeCalculatorImpl::mergeData(double cbe, LONG cElems, SAFEARRAY** data) {
  if (!data || !*data) com::fail(E_POINTER);
  auto& merged = calculator();
  const LONG count = vectorLength(*data, sizeof(std::int32_t), "MergeCalculator::MergeData -- invalid data array");
  // MergeDataIn gets a bare pointer and cElems, so the stated count must match the real length of
  // the array.
  if (count != cElems || cElems < 1) com::fail(E_INVALIDARG);
  const auto values = elementsOf<std::int32_t>(*data, count);
  merged.MergeDataIn(cbe, cElems, values.data());
}
