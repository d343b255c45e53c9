#pragma once
// SimplexOptimizer: minimises a function of ndim reals that only the client computes; the
// client answers RecalculateScore for every trial point, synchronously inside Minimize.
#include <atomic>
#include <mutex>

#include "AnnealingSimplex.h"
#include "SetupServer.h"
#include "com/ConnectionPoint.h"

class TSimplexOptimizerImpl
    : public com::Object<ISimplexOptimizerImpl<TSimplexOptimizerImpl>, com::SupportsErrorInfo<ISimplexOptimizer>,
                         com::ConnectionPointContainer>,
      public com::ReportsAs<setup::kSimplexOptimizerProgId> {
 public:
  static constexpr std::size_t kMaxConnections = 5;

  TSimplexOptimizerImpl();
  TARNEX_DECL_ISIMPLEXOPTIMIZER

 private:
  // The score the client's sink gives for `point`.
  double RecalculateScoreObjective(const std::vector<double>& point);
  void refuseWhileMinimizing() const;

  mutable std::mutex lock_;
  setup::Simplex simplex_;
  double tolerance_ = 0.001;
  std::atomic<bool> minimizing_ = false;
  com::ConnectionPoint* events_;
};
