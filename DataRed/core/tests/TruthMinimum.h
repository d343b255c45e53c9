#pragma once
// The minimum of a synthetic region's objective that least squares reach from the true peaks, and the objective of
// a fit's result, for judging how close a fit from its own start comes to it.
#include "LeastSquaresStage.h"
#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/SyntheticRegion.h"

#include <memory>
#include <vector>

namespace truthminimum {

// The region's list with the peaks, G/L 80 % and asymmetry 0 held fixed.
inline std::unique_ptr<TPeakList> ListWith(const FitRequest& request,
                                           const std::vector<syntheticregion::TruePeak>& peaks) {
  const FitRegion& region = request.region;
  auto list = std::make_unique<TPeakList>(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()),
                                          region.step, 0, 0);
  for (const auto& p : peaks) {
    auto peak = std::make_unique<PKFIT::Peak>(p.mean, p.width, p.height, syntheticregion::kGauss * 100.0, 0.0,
                                              list->X0(), list->Step(), list->Count(), "");
    peak->FixParam(PKFIT::ptGauss);
    peak->FixParam(PKFIT::ptAsymm);
    list->AddPeak(std::move(peak));
  }
  list->SetConstraintsActive(true);
  return list;
}

// Chi-square after least squares from the true peaks.
inline double FromTruth(const FitRequest& request, const std::vector<syntheticregion::TruePeak>& truth) {
  const auto list = ListWith(request, truth);
  PKFIT::PkReference params(3 * truth.size());
  for (std::size_t i = 0; i < list->PeakCount(); ++i)
    for (int type : {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth}) params.Add(*list->PeakAt(i)->Param(type));
  LeastSquaresStage(*list, params).Run({});
  return list->ChiSquare();
}

// Chi-square of a fit's result.
inline double OfResult(const FitRequest& request, const FitReport& report) {
  std::vector<syntheticregion::TruePeak> fitted;
  for (const FitPeakResult& peak : report.peaks) fitted.push_back({peak.mean, peak.height, peak.width});
  return ListWith(request, fitted)->ChiSquare();
}

}  // namespace truthminimum
