#pragma once
// Peak fits described by plain records: the region and peaks going in, the fitted
// peaks, envelope and background coming out. Parameters use the fit model's numbers
// (PKFIT::ptMean ... PKFIT::ptAsymm) and its units: G/L and asymmetry as fractions.
#include "spectrelcore/PeakSearch.h"
#include "spectrelcore/PeakModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A fixed parameter, or one that follows a parameter of another peak.
struct FitParamLink {
  PKFIT::ParamType param = PKFIT::ptInvalid;
  bool fixed = false;
  std::optional<std::size_t> masterPeak;  // position among the peaks of the same request or result
  std::string masterName;                 // names the master in messages when it cannot be found
  PKFIT::ParamType masterParam = PKFIT::ptInvalid;
  PKFIT::Relation relation = PKFIT::Relation::None;
  double constant = 0.0;  // the relation's constant; the held value of a fixed result parameter
};

struct FitPeakInput {
  std::string name;
  double mean = 0.0;
  double height = 0.0;
  double width = 0.0;
  double gauss = 0.0;
  double asymmetry = 0.0;
  std::vector<FitParamLink> links;
};

struct FitRegion {
  std::vector<std::int32_t> counts;  // ascending energy
  double x0 = 0.0;
  double step = 0.0;
  std::int32_t lowIndex = 0;
  std::int32_t midIndex = 0;
  std::vector<std::int32_t> background;  // dataset order; empty: the region's own Shirley background
};

struct FitRequest {
  FitRegion region;
  std::vector<FitPeakInput> peaks;
  bool checkPeaks = true;  // refuse peaks the fit cannot start from (CheckFitPeak)
};

struct FitPeakResult {
  std::string name;
  double mean = 0.0;
  double height = 0.0;
  double width = 0.0;
  double gauss = 0.0;
  double asymmetry = 0.0;
  double area = 0.0;
  double fwhm = 0.0;
  std::vector<std::int32_t> profile;  // dataset order, truncated to whole counts
  std::vector<FitParamLink> links;    // fixed and slave parameters in the order Mean, Height, Width, G/L, Asymmetry
};

enum class FitOutcome {
  Completed,
  Aborted,       // stopped from the progress handler; nothing to store
  Refused,       // peaks or constraints could not be loaded, or the background is none; see errors
  NothingToFit,  // no free parameter
};

struct FitReport {
  FitOutcome outcome = FitOutcome::Completed;
  std::vector<std::string> errors;       // why the fit was refused, or the constraints it ran without
  double chiSquare = 0.0;                // normalised residual sqrt(chi-square / background area)
  double area = 0.0;                     // area above the background the fit used
  long iterations = 0;                   // model evaluations of the fit's stages
  std::vector<std::int32_t> background;  // dataset order
  std::vector<std::int32_t> envelope;    // dataset order
  std::vector<FitPeakResult> peaks;
};

using FitProgress = std::function<void(TPeakList& list, bool& stop)>;

// The counts from highBEIndex to lowBEIndex of a spectrum in dataset order, as a fit region.
FitRegion CutFitRegion(std::span<const std::int32_t> counts, double lowBe, double dBe, std::int32_t lowBEIndex,
                       std::int32_t midBEIndex, std::int32_t highBEIndex);

// The dataset interval that covers every descriptor's peak interval; no descriptor covers nothing and is refused.
struct DescriptorInterval {
  std::int32_t lowBEIndex;
  std::int32_t highBEIndex;
};
DescriptorInterval CoverDescriptors(std::span<const TPeakSearch::PeakDescriptor> descriptors, std::int32_t npts);

// A fit of searched peaks over the interval that covers them, G/L 80 % and asymmetry 0 held fixed.
FitRequest FitRequestFromDescriptors(std::span<const std::int32_t> counts, double lowBe, double dBe,
                                     std::span<const TPeakSearch::PeakDescriptor> descriptors);

// Appends one line per value of the peak the fit cannot start from; true when there is none.
bool CheckFitPeak(const PKFIT::Peak& peak, const TPeakList& list, std::vector<std::string>& errors);

struct LoadedFitPeaks {
  std::vector<std::unique_ptr<PKFIT::Peak>> peaks;
  bool complete = true;  // no peak refused and every master found: the peaks may be fitted
};

// Builds the peaks for a list, with their fixed and linked parameters (constraints not yet active).
// Refused peaks, masters not found and constraints the fit model refuses each add a line to errors;
// a refused constraint is dropped and the others are kept.
LoadedFitPeaks LoadFitPeaks(std::span<const FitPeakInput> peaks, const TPeakList& list,
                            std::vector<std::string>& errors, bool checkPeaks = true);

// Why peaks cannot be fitted on the list's background, as the user is told; empty when they can.
std::string BackgroundRefusal(const TPeakList& list);

// Reads the fitted state of a list.
FitReport ReadFitResults(const TPeakList& list);

FitReport RunPeakFit(const FitRequest& request, const FitProgress& progress = {});
