#pragma once
// A late-bound client of the simplex optimizer: its sink answers RecalculateScore through
// IDispatch::Invoke with the score of a function of the parameters, and counts the calls.
#include <functional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "com/LateBoundSink.h"
#include "interfaces/TarnexSetup.h"

namespace setup_test {

using Function = std::function<double(const std::vector<double>&)>;

// (a - 1)^2 + (b + 2)^2 + offset
inline Function bowl(double offset) {
  return [offset](const std::vector<double>& x) { return (x[0] - 1) * (x[0] - 1) + (x[1] + 2) * (x[1] + 2) + offset; };
}

class ScoreSink : public com::LateBoundSink<DIID_ISimplexOptimizerEvents> {
 public:
  static com::ComPtr<ScoreSink> make(Function f) { return com::ComPtr<ScoreSink>(new ScoreSink(std::move(f))); }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1 || !params || params->cArgs != 1 || !result) return DISP_E_BADPARAMCOUNT;
    const VARIANT& arg = params->rgvarg[0];
    if (arg.vt != (VT_ARRAY | VT_R8)) return DISP_E_TYPEMISMATCH;
    std::vector<double> x;
    for (LONG i = 1; i <= static_cast<LONG>(arg.parray->rgsabound[0].cElements); ++i) {
      double v = 0;
      SafeArrayGetElement(arg.parray, &i, &v);
      x.push_back(v);
    }
    lowerBound = arg.parray->rgsabound[0].lLbound;
    if (++evaluations == failAt) return E_FAIL;
    if (during) during();
    com::Variant score(function(x));
    return score.copyTo(result);
  }

  Function function;
  std::function<void()> during;  // runs inside each event
  int evaluations = 0;
  int failAt = 0;  // the call that fails; none when 0
  LONG lowerBound = 0;

 private:
  explicit ScoreSink(Function f) : function(std::move(f)) {}
};

// Connects a sink to the optimizer for the life of the object.
class Connection {
 public:
  Connection(IUnknown* optimizer, IUnknown* sink) {
    com::ComPtr<IConnectionPointContainer> container;
    COM_CHECK(optimizer->QueryInterface(IConnectionPointContainer::iid, container.outVoid()));
    COM_CHECK(container->FindConnectionPoint(DIID_ISimplexOptimizerEvents, point_.out()));
    COM_CHECK(point_->Advise(sink, &cookie_));
  }
  ~Connection() { point_->Unadvise(cookie_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// A vertices array of reals with the given lower bounds.
inline com::Variant vertices(const std::vector<std::vector<double>>& points, LONG lower1 = 0, LONG lower2 = 0) {
  const ULONG n = static_cast<ULONG>(points.size());
  const ULONG ndim = n ? static_cast<ULONG>(points[0].size()) : 0;
  SAFEARRAYBOUND bounds[2] = {{n, lower1}, {ndim, lower2}};
  SAFEARRAY* psa = SafeArrayCreate(VT_R8, 2, bounds);
  for (ULONG v = 0; v < n; ++v)
    for (ULONG j = 0; j < ndim; ++j) {
      const LONG at[2] = {lower1 + static_cast<LONG>(v), lower2 + static_cast<LONG>(j)};
      SafeArrayPutElement(psa, at, &points[v][j]);
    }
  return com::Variant::fromArray(psa);
}

inline com::Variant reals(const std::vector<double>& values, LONG lower = 0) {
  return com::Variant::fromArray(com::SafeArray::of(VT_R8, values, lower).Detach());
}

// The three starting vertices of the bowl and their scores.
inline std::vector<std::vector<double>> startPoints() { return {{0, 0}, {0.5, 0}, {0, 0.5}}; }
inline std::vector<double> scoresOf(const Function& f, const std::vector<std::vector<double>>& points) {
  std::vector<double> out;
  for (const auto& p : points) out.push_back(f(p));
  return out;
}

}  // namespace setup_test
