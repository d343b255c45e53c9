/*
 * Offers a simplex minimizer as a component whose score function lives in the client. Setting the
 * vertices checks and copies a starting simplex; minimizing then searches on a private copy and
 * asks the connected event client to score the points. The lock guards the stored simplex and
 * tolerance but is not held during the search, so a handler can read the object. A separate
 * running flag refuses new vertices or a second search meanwhile. Vertices must be set first, and
 * a finished search replaces them, so the next one starts from its result.
 */
#include "SimplexOptimizerImpl.h"

#include <new>
#include <string>

namespace {

using setup::Simplex;

// The safe array a variant holds directly, by reference, or inside a variant held by
// reference; null when it holds none.
SAFEARRAY* arrayOf(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT)) return v.pvarVal ? arrayOf(*v.pvarVal) : nullptr;
  if (!(v.vt & VT_ARRAY)) return nullptr;
  if (v.vt & VT_BYREF) return v.pparray ? *v.pparray : nullptr;
  return v.parray;
}

LONG countOf(SAFEARRAY* psa, UINT dim) {
  // If both bound queries fail, the starting values give -1 - 0 + 1 = 0 elements, which the size
  // checks in readSimplex then judge.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(psa, dim, &lower);
  SafeArrayGetUBound(psa, dim, &upper);
  return upper - lower + 1;
}

LONG lowerBoundOf(SAFEARRAY* psa, UINT dim) {
  LONG lower = 0;
  SafeArrayGetLBound(psa, dim, &lower);
  return lower;
}

// Booleans, dates, strings and empty variants are left out because a change to VT_R8 could turn
// them into numbers unnoticed.
bool isNumber(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY: return true;
    default: return false;
  }
}

// The element at `indices` as a real: numbers of any type, or variants holding one.
double numberAt(SAFEARRAY* psa, const LONG* indices) {
  VARTYPE vt = VT_EMPTY;
  void* element = nullptr;
  if (FAILED(SafeArrayGetVartype(psa, &vt)) || FAILED(SafeArrayPtrOfIndex(psa, indices, &element)))
    com::fail("SimplexOptimizer: Unable to read the vertices");
  // Wrapping the raw element as a by-reference variant of the array's own type lets VariantCopyInd
  // handle plain numbers and variant elements alike. The wrapper only points into the array, so it
  // is not cleared.
  VARIANT reference;
  reference.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  reference.byref = element;
  com::Variant value;
  if (FAILED(VariantCopyInd(&value, &reference)) || !isNumber(value.vt))
    com::fail("SimplexOptimizer: Vertices Values and Scores must hold numbers");
  com::Variant real;
  if (FAILED(value.tryChange(VT_R8, real))) com::fail("SimplexOptimizer: Vertices Values and Scores must hold numbers");
  return real.dblVal;
}

// Checks and reads both arrays into a new simplex.
Simplex readSimplex(const VARIANT& valuesArg, const VARIANT& scoresArg) {
  SAFEARRAY* values = arrayOf(valuesArg);
  SAFEARRAY* scores = arrayOf(scoresArg);
  if (!values || !scores)
    com::fail("SimplexOptimizer: Vertices Values must be 2 dimensional array and Scores a 1 dimensional array");
  if (SafeArrayGetDim(values) != 2) com::fail("SimplexOptimizer: Vertices Values arg must be 2 dimensional array");
  if (SafeArrayGetDim(scores) != 1) com::fail("SimplexOptimizer: Vertices Scores arg must be 1 dimensional array");
  // The scores set the expected shape: 3 scores need a 3 by 2 array of values, one row per vertex
  // and one column per parameter.
  const LONG m = countOf(scores, 1);
  if (m < 1) com::fail("SimplexOptimizer::Vertices: dimension must be at least 1");
  if (countOf(values, 1) != m) com::fail("SimplexOptimizer::Vertices: Incompatible array sizes");
  const LONG ndim = m - 1;
  if (countOf(values, 2) != ndim) com::fail("SimplexOptimizer::Vertices: Need 1 more vertex than dimension");

  // Callers choose their own lower bounds, so each index is offset: with bounds of 1, vertex 0 is
  // read at index 1.
  const LONG l1 = lowerBoundOf(values, 1), l2 = lowerBoundOf(values, 2), ls = lowerBoundOf(scores, 1);
  Simplex simplex;
  simplex.vertices.assign(m, std::vector<double>(ndim));
  simplex.scores.resize(m);
  for (LONG v = 0; v < m; ++v) {
    for (LONG j = 0; j < ndim; ++j) {
      const LONG indices[2] = {l1 + v, l2 + j};
      simplex.vertices[v][j] = numberAt(values, indices);
    }
    const LONG index = ls + v;
    simplex.scores[v] = numberAt(scores, &index);
  }
  return simplex;
}

// A one-dimensional array of reals with lower bound 1; null when it cannot be made.
SAFEARRAY* realArray(const std::vector<double>& x) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 1, static_cast<ULONG>(x.size()));
  if (!psa) return nullptr;
  for (LONG index = 0; index < static_cast<LONG>(x.size()); ++index) {
    // The array counts from 1, so x[0] goes to index 1.
    const LONG at = index + 1;
    SafeArrayPutElement(psa, &at, &x[index]);
  }
  return psa;
}

// The text a failed event handler reported, else the system's text for its status.
std::string handlerError(HRESULT hr, EXCEPINFO& info) {
  com::Bstr description = com::Bstr::attach(info.bstrDescription);
  // The caller of Invoke has to free all three strings in EXCEPINFO, so the two that are not used
  // are attached as well.
  com::Bstr::attach(info.bstrSource);
  com::Bstr::attach(info.bstrHelpFile);
  if (!description.str().empty()) return description.str();
  if (auto details = com::takeErrorInfo(); details && !details->description.empty()) return details->description;
  return "SimplexOptimizer: RecalculateScore failed: " + com::systemMessage(hr);
}

// Marks a search as running for the time of a scope.
class MinimizingScope {
 public:
  // The destructor also runs when an exception ends the search, so a failing handler does not
  // leave the object refusing later calls.
  explicit MinimizingScope(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
  ~MinimizingScope() { flag_ = false; }
  MinimizingScope(const MinimizingScope&) = delete;
  MinimizingScope& operator=(const MinimizingScope&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

TSimplexOptimizerImpl::TSimplexOptimizerImpl()
    : events_(&addConnectionPoint(DIID_ISimplexOptimizerEvents, kMaxConnections)) {}

com::Variant TSimplexOptimizerImpl::getVertices(VARIANT*) { com::fail("Not implemented"); }

LONG TSimplexOptimizerImpl::nDims() {
  std::lock_guard guard(lock_);
  return simplex_.ndim();
}

double TSimplexOptimizerImpl::tolerance() {
  std::lock_guard guard(lock_);
  return tolerance_;
}

void TSimplexOptimizerImpl::setTolerance(double newVal) {
  // The negated test refuses NaN along with negative values; zero is allowed.
  if (!(newVal >= 0)) com::fail(E_INVALIDARG);
  std::lock_guard guard(lock_);
  tolerance_ = newVal;
}

void TSimplexOptimizerImpl::refuseWhileMinimizing() const {
  if (minimizing_) com::fail("SimplexOptimizer: Not allowed while a minimization runs");
}

void TSimplexOptimizerImpl::setVertices(const VARIANT& Values, const VARIANT& Scores) {
  refuseWhileMinimizing();
  // Reading and checking happen before the lock is taken, so a bad argument raises its error with
  // the stored simplex unchanged.
  Simplex simplex = readSimplex(Values, Scores);
  std::lock_guard guard(lock_);
  simplex_ = std::move(simplex);
}

com::Variant TSimplexOptimizerImpl::minimize(double* FinalScore, LONG* Iterations) {
  // Both pointers are checked before any work, since *Iterations is read as the budget as well as
  // written.
  if (!FinalScore || !Iterations) com::fail(E_POINTER);
  refuseWhileMinimizing();
  Simplex simplex;
  double tolerance = 0;
  {
    std::lock_guard guard(lock_);
    // Besides an unset simplex this refuses a single vertex, which readSimplex accepts with zero
    // dimensions.
    if (simplex_.vertices.size() < 2 || simplex_.scores.size() < 2)
      com::fail("SimplexOptimizer: Not properly initialized");
    simplex = simplex_;
    tolerance = tolerance_;
  }
  // Exactly one client gives each point exactly one score; with more, RecalculateScoreObjective
  // would keep only the last reply.
  if (events_->sinks().size() != 1)
    com::fail("SimplexOptimizer: In order for minimization to work, exactly one client must handle Optimizer events");

  MinimizingScope running(minimizing_);
  const long budget = *Iterations;
  long remaining = 0;
  // Only a failed allocation is translated here. An error from the client's handler passes on to
  // the caller, and the stored simplex stays as it was because the search changed only the copy.
  try {
    remaining = setup::AnnealingSimplexMinimize(
        simplex, tolerance, budget, 0.0, [&](const std::vector<double>& x) { return RecalculateScoreObjective(x); });
  } catch (const std::bad_alloc&) { com::fail("SimplexOptimizer: Memory allocation error in Minimize"); }
  {
    std::lock_guard guard(lock_);
    simplex_ = simplex;
  }
  // The search returns what is left of the budget: 500 given and 380 left reports 120. With
  // nothing left, the caller's own number stays, which is then the full budget.
  if (remaining > 0) *Iterations = static_cast<LONG>(budget - remaining);
  *FinalScore = simplex.scores[0];
  SAFEARRAY* parameters = realArray(simplex.vertices[0]);
  if (!parameters) com::fail("SimplexOptimizer: Memory allocation error in Minimize");
  return com::Variant::fromArray(parameters);
}

double TSimplexOptimizerImpl::RecalculateScoreObjective(const std::vector<double>& point) {
  SAFEARRAY* psa = realArray(point);
  if (!psa) com::fail("SimplexOptimizer: Memory allocation error in callback");
  com::Variant parameters = com::Variant::fromArray(psa);
  double score = 0;
  // A copy of the sinks, called without the object's lock: a handler may read the object.
  for (const auto& sink : events_->sinks()) {
    auto handler = sink.query<IDispatch>();
    if (!handler) continue;
    com::Variant argument(parameters);
    DISPPARAMS params{&argument, nullptr, 1, 0};
    com::Variant reply;
    EXCEPINFO info{};
    // The handler is called by dispatch id 1 with the point as its single positional argument. A
    // failed status raises an error that ends the whole search.
    const HRESULT hr = handler->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &params, &reply, &info, nullptr);
    if (FAILED(hr)) com::fail(handlerError(hr, info));
    com::Variant real;
    // Unlike the vertices, the reply is not put through isNumber: whatever converts to a real is
    // taken as the score.
    if (FAILED(reply.tryChange(VT_R8, real))) com::fail("SimplexOptimizer: RecalculateScore must return a number");
    score = real.dblVal;
  }
  return score;
}
