/*
 * Turns a stretch of a measured spectrum and a set of starting peaks into a fit, and the fitted
 * model back into a plain report. A request is either filled in by the caller or built from
 * peak-search descriptors, which are first merged into one interval and cut out of the counts.
 * Running it builds a peak list over the region, loads the peaks and their constraints, refuses if
 * either step or the background fails, then fits and reads the list. Problems gather as messages
 * in one vector passed along the way, and the outcome tells whether a fit took place.
 */
#include "spectrelcore/FitRequest.h"

#include "trace/Trace.h"
#include "spectrelcore/FitManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using PKFIT::Peak;

namespace {

// "Peak '<name>' has invalid <what>: <value with one decimal>"
std::string InvalidValue(const std::string& name, const char* what, double value) {
  // Large values do not fit: a double near 1e300 prints more than 300 digits, which snprintf cuts
  // to 63 characters and still terminates.
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", value);
  return "Peak '" + name + "' has invalid " + what + ": " + number;
}

// Traces the failure and appends "Peak '<name>': constraint <param><tie or Fixed> dropped, <reason>".
void ReportDroppedConstraint(const Peak& peak, const FitParamLink& link, const char* reason,
                             std::vector<std::string>& errors) {
  trace::printf("Failure constraining peak parameter for peak %s", peak.Name().c_str());
  const std::string constraint =
      PKFIT::ParamTypeName(link.param) +
      (link.fixed ? std::string(" Fixed")
                  : PKFIT::DescribeTie(link.masterName, link.masterParam, link.relation, link.constant));
  errors.push_back("Peak '" + peak.Name() + "': constraint " + constraint + " dropped, " + reason);
}

// Takes the master's name from the link, since there is no master peak to ask for it.
std::string MissingMaster(const Peak& peak, const std::string& masterName) {
  return "Unable to add constraint to peak '" + peak.Name() + "'. Unable to find master peak '" + masterName + "'";
}

// The master fields keep their defaults; LoadFitPeaks handles a fixed link before it looks at any
// master.
FitParamLink FixedLink(PKFIT::ParamType param) {
  FitParamLink link;
  link.param = param;
  link.fixed = true;
  return link;
}

// For the ends without a fit to read: peaks, curves and figures stay as a new FitReport has them.
FitReport ReportOf(FitOutcome outcome, std::vector<std::string> errors) {
  FitReport report;
  report.outcome = outcome;
  report.errors = std::move(errors);
  return report;
}

constexpr PKFIT::ParamType kParamOrder[] = {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth, PKFIT::ptGauss,
                                            PKFIT::ptAsymm};

}  // namespace

// Counts are stored from high to low binding energy, so the copy runs backwards and the region
// starts at its low-energy end. With 100 counts, lowBe 10, dBe 0.5 and indices low 89, mid 50,
// high 20, the region has 70 points, x0 is 10 + 10 * 0.5 = 15, lowIndex is 10 and midIndex 49.
FitRegion CutFitRegion(std::span<const std::int32_t> counts, double lowBe, double dBe, std::int32_t lowBEIndex,
                       std::int32_t midBEIndex, std::int32_t highBEIndex) {
  const auto npts = static_cast<std::int32_t>(counts.size());
  // Also refuses empty counts, as no index is below an npts of 0.
  if (!(0 <= highBEIndex && highBEIndex <= midBEIndex && midBEIndex <= lowBEIndex && lowBEIndex < npts))
    throw SpectrelArgumentError("Fit interval lies outside the spectrum");
  FitRegion region;
  for (std::int32_t index = lowBEIndex; index >= highBEIndex; --index)
    region.counts.push_back(counts[static_cast<std::size_t>(index)]);
  region.x0 = lowBe + (npts - 1 - lowBEIndex) * std::fabs(dBe);
  region.step = dBe;
  // Both positions count from the low-energy end of the whole spectrum, not from the start of the
  // region.
  region.lowIndex = npts - 1 - lowBEIndex;
  region.midIndex = npts - 1 - midBEIndex;
  return region;
}

// Takes the smallest HighIndex and the largest LowIndex, so one interval spans the descriptors and
// the gaps between them. An interval running off either end of the spectrum throws; it is not
// clipped.
DescriptorInterval CoverDescriptors(std::span<const TPeakSearch::PeakDescriptor> descriptors, std::int32_t npts) {
  DescriptorInterval interval{0, npts - 1};
  for (const auto& descriptor : descriptors) {
    interval.highBEIndex = std::min(interval.highBEIndex, descriptor.HighIndex);
    interval.lowBEIndex = std::max(interval.lowBEIndex, descriptor.LowIndex);
  }
  if (interval.lowBEIndex >= npts || interval.highBEIndex < 0 || interval.highBEIndex > interval.lowBEIndex)
    throw SpectrelError("PeakFitFromDescriptors: Invalid intervals of input peak parameters");
  return interval;
}

FitRequest FitRequestFromDescriptors(std::span<const std::int32_t> counts, double lowBe, double dBe,
                                     std::span<const TPeakSearch::PeakDescriptor> descriptors) {
  const DescriptorInterval interval = CoverDescriptors(descriptors, static_cast<std::int32_t>(counts.size()));
  FitRequest request;
  // The high index doubles as the middle one only to satisfy the order CutFitRegion demands; the
  // positions derived from it are replaced below.
  request.region = CutFitRegion(counts, lowBe, dBe, interval.lowBEIndex, interval.highBEIndex, interval.highBEIndex);
  request.region.lowIndex = 0;
  request.region.midIndex = 0;
  for (const auto& descriptor : descriptors) {
    FitPeakInput peak;
    peak.mean = descriptor.Mean;
    peak.width = descriptor.Fwhm;
    peak.height = descriptor.Height;
    peak.gauss = 0.8;
    peak.asymmetry = 0.0;
    // With the shape held at 80 percent Gaussian and no asymmetry, only mean, width and height are
    // left to fit.
    peak.links = {FixedLink(PKFIT::ptGauss), FixedLink(PKFIT::ptAsymm)};
    request.peaks.push_back(std::move(peak));
  }
  // Makes LoadFitPeaks skip CheckFitPeak, so a search result outside the valid ranges still serves
  // as a starting point.
  request.checkPeaks = false;
  return request;
}

// Goes through all the checks even after one fails, so the user sees each bad value of a peak at
// once. Height is not checked.
bool CheckFitPeak(const Peak& peak, const TPeakList& list, std::vector<std::string>& errors) {
  struct Check {
    PKFIT::ParamType type;
    double value;
    const char* what;
  };
  // The list judges shares as percentages: a stored 0.8 is tested and reported as 80. Width is
  // judged by the peak's full width at half maximum, not by its width parameter.
  const Check checks[] = {
      {PKFIT::ptMean, peak.Value(PKFIT::ptMean), "mean"},
      {PKFIT::ptWidth, peak.Fwhm(), "width"},
      {PKFIT::ptGauss, peak.Value(PKFIT::ptGauss) * 100.0, "gaussian percent"},
      {PKFIT::ptAsymm, peak.Value(PKFIT::ptAsymm) * 100.0, "percent asymmetry"},
  };
  bool valid = true;
  for (const Check& check : checks) {
    if (list.IsValidParam(check.type, check.value)) continue;
    errors.push_back(InvalidValue(peak.Name(), check.what, check.value));
    valid = false;
  }
  return valid;
}

// Works in two passes, because a link may name a master that comes later in the inputs. A rejected
// peak or a missing master clears complete, which makes RunPeakFit refuse; a merely dropped
// constraint adds a message and the fit goes on.
LoadedFitPeaks LoadFitPeaks(std::span<const FitPeakInput> inputs, const TPeakList& list,
                            std::vector<std::string>& errors, bool checkPeaks) {
  LoadedFitPeaks loaded;
  // Keyed by input position, which masterPeak refers to. If input 1 of three is rejected, input 2
  // sits at loaded.peaks[1] but is still found under 2. The pointers outlive the moves of their
  // owners, as the peaks themselves stay put on the heap.
  std::map<std::size_t, Peak*> byInput;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const FitPeakInput& input = inputs[i];
    auto peak = std::make_unique<Peak>(input.mean, input.width, input.height, input.gauss * 100.0,
                                       input.asymmetry * 100.0, list.X0(), list.Step(), list.Count(), input.name);
    if (checkPeaks && !CheckFitPeak(*peak, list, errors)) {
      loaded.complete = false;
      continue;
    }
    byInput[i] = peak.get();
    loaded.peaks.push_back(std::move(peak));
  }

  for (const auto& [position, peak] : byInput) {
    for (const FitParamLink& link : inputs[position].links) {
      if (link.fixed) {
        // A parameter already tied by an earlier constraint stays tied.
        if (peak->Param(link.param) == nullptr)
          ReportDroppedConstraint(*peak, link, "the peak has no such parameter", errors);
        else
          peak->FixParam(link.param);
        continue;
      }
      // A master that was itself rejected is absent from the map and counts as missing, just like
      // a link without a position.
      const auto master = link.masterPeak ? byInput.find(*link.masterPeak) : byInput.end();
      if (master == byInput.end()) {
        errors.push_back(MissingMaster(*peak, link.masterName));
        loaded.complete = false;
        continue;
      }
      if (const char* reason = peak->ConstraintRefusal(link.param, master->second, link.masterParam))
        ReportDroppedConstraint(*peak, link, reason, errors);
      else
        peak->ConstrainParam(link.param, master->second, link.masterParam, link.relation, link.constant);
    }
  }
  return loaded;
}

std::string BackgroundRefusal(const TPeakList& list) {
  if (list.BackgroundFault().empty()) return {};
  return "The background could not be fitted under these peaks: " + list.BackgroundFault() + ".";
}

FitReport ReadFitResults(const TPeakList& list) {
  FitReport report;
  report.chiSquare = list.NormalisedResidual();
  report.area = list.AreaAboveBackground();
  report.background = list.BackgroundReversed();
  report.envelope = list.EnvelopeReversed();

  // A tie knows its master only by address; this turns the address into the position in the report
  // that masterPeak holds.
  std::map<const Peak*, std::size_t> positions;
  for (std::size_t i = 0; i < list.PeakCount(); ++i) positions[list.PeakAt(i)] = i;

  for (std::size_t i = 0; i < list.PeakCount(); ++i) {
    const Peak& peak = *list.PeakAt(i);
    FitPeakResult result;
    result.name = peak.Name();
    result.mean = peak.Value(PKFIT::ptMean);
    result.height = peak.Value(PKFIT::ptHeight);
    result.width = peak.Value(PKFIT::ptWidth);
    result.gauss = peak.Value(PKFIT::ptGauss);
    result.asymmetry = peak.Value(PKFIT::ptAsymm);
    result.area = peak.Area();
    result.fwhm = peak.Fwhm();
    result.profile = peak.ProfileCounts();
    for (PKFIT::ParamType type : kParamOrder) {
      const PKFIT::PkParam& param = *peak.Param(type);
      FitParamLink link;
      link.param = type;
      switch (param.State()) {
        // This continue belongs to the loop over parameters, so a free parameter yields no link.
        case PKFIT::ParamStatus::Free: continue;
        case PKFIT::ParamStatus::Fixed:
          link.fixed = true;
          link.masterParam = type;
          link.constant = param.GetValue();
          break;
        case PKFIT::ParamStatus::Slave: {
          const PKFIT::PkParam& master = *param.Master();
          const auto found = positions.find(&master.Owner());
          // If the owner is not in this list, masterPeak stays unset and only the name identifies
          // it.
          if (found != positions.end()) link.masterPeak = found->second;
          link.masterName = master.Owner().Name();
          link.masterParam = master.Type();
          link.relation = param.GetRelation();
          link.constant = param.Constant();
          break;
        }
      }
      result.links.push_back(link);
    }
    report.peaks.push_back(std::move(result));
  }
  return report;
}

// Peaks are loaded against the list before they join it, since their grid and valid ranges come
// from it. Nothing is added until both the peaks and the background have passed.
FitReport RunPeakFit(const FitRequest& request, const FitProgress& progress) {
  const FitRegion& region = request.region;
  TPeakList list(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()), region.step,
                 region.lowIndex, region.midIndex);
  if (!region.background.empty()) list.SetBackground(region.background);

  std::vector<std::string> errors;
  LoadedFitPeaks loaded = LoadFitPeaks(request.peaks, list, errors, request.checkPeaks);
  if (!loaded.complete) return ReportOf(FitOutcome::Refused, std::move(errors));
  if (const std::string refusal = BackgroundRefusal(list); !refusal.empty())
    return ReportOf(FitOutcome::Refused, {refusal});
  // Ownership moves to the list, while the ties set up between the peaks keep pointing at the same
  // objects.
  for (auto& peak : loaded.peaks) list.AddPeak(std::move(peak));

  FitManager manager;
  if (!manager.Attach(&list)) return ReportOf(FitOutcome::NothingToFit, std::move(errors));
  list.SetConstraintsActive(true);
  if (progress)
    manager.OnProgress = [&progress](FitManager&, TPeakList& fitted, bool& stop) { progress(fitted, stop); };
  const FitResult result = manager.Fit();
  manager.Detach();
  // An aborted fit returns no peak values, only the messages gathered while loading.
  if (result.status == FitStatus::Aborted) return ReportOf(FitOutcome::Aborted, std::move(errors));
  FitReport report = ReadFitResults(list);
  report.errors = std::move(errors);
  // Counts evaluations of the model, not steps of the minimiser.
  report.iterations = result.evaluations;
  return report;
}
