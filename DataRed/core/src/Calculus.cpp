/*
 * Differentiates and integrates a spectrum so that either operation can exactly reverse the other.
 * Each saves the counts it started from on its own undo stack; when the opposite stack holds
 * counts, its top entry is taken back instead of running the numeric routine. The inputs stay
 * unchanged: the new stacks are returned in the result, and the caller must pass them to the next
 * call for the reversal to work.
 */
#include "spectrelcore/Calculus.h"

#include "spectrelcore/CountConversion.h"
#include "spectrelcore/SpectrelError.h"
#include "spectrelcore/functions.h"

#include <optional>
#include <span>
#include <string>

namespace spectrel {
namespace {

using Routine = std::optional<mathlib::Vector> (*)(std::span<const double>, double);

// Applies a numeric routine with step 1 to the counts in ascending energy and
// rounds the result back into dataset order.
std::vector<std::int32_t> PerChannel(const std::vector<std::int32_t>& counts, Routine routine) {
  const std::size_t n = counts.size();
  std::vector<double> ascending(n);
  for (std::size_t i = 0; i < n; ++i) ascending[i] = counts[n - 1 - i];
  const std::optional<mathlib::Vector> result = routine(ascending, 1.0);
  if (!result) throw SpectrelError(mathlib::message(mathlib::last_error()));
  std::vector<std::int32_t> back(n);
  for (std::size_t i = 0; i < n; ++i) back[i] = RoundToCount((*result)[n - 1 - i]);
  return back;
}

CalculusResult NewResult(const SpectrumData& self, const char* operation) {
  CalculusResult result;
  result.Spectrum.LowBe = self.LowBe;
  result.Spectrum.DBe = self.DBe;
  // The names nest with each step, as in DerivativeOf(IntegralOf(...)).
  result.Spectrum.History = std::string(operation) + "(" + self.History + ")";
  return result;
}

// The counts on top of saved; remaining receives the stack below them.
std::vector<std::int32_t> Restore(const SavedCountsStack& saved, SavedCountsStack& remaining) {
  // saved must not be empty; both callers test that before coming here.
  remaining.assign(saved.begin(), saved.end() - 1);
  return saved.back();
}

SavedCountsStack Pushed(const SavedCountsStack& stack, const std::vector<std::int32_t>& counts) {
  SavedCountsStack pushed = stack;
  pushed.push_back(counts);
  return pushed;
}

}  // namespace

CalculusResult Differentiate(const SpectrumData& self, const SavedCountsStack& undoIntegrate,
                             const SavedCountsStack& undoDifferentiate) {
  if (self.Npts() < 5) throw SpectrelError("Derivative calculation requires a spectrum of at least five data points");
  CalculusResult result = NewResult(self, "DerivativeOf");
  result.Spectrum.Counts =
      undoIntegrate.empty() ? PerChannel(self.Counts, mathlib::deriv) : Restore(undoIntegrate, result.UndoIntegrate);
  // Integrating A to B leaves A in UndoIntegrate; differentiating B then returns A itself and
  // saves B here, ready for the next Integrate.
  result.UndoDifferentiate = Pushed(undoDifferentiate, self.Counts);
  return result;
}

CalculusResult Integrate(const SpectrumData& self, const SavedCountsStack& undoIntegrate,
                         const SavedCountsStack& undoDifferentiate) {
  if (self.Npts() < 5) throw SpectrelError("Ingegral calculation requires a spectrum of at least five data points");
  CalculusResult result = NewResult(self, "IntegralOf");
  if (undoDifferentiate.empty()) {
    // The limit of seven applies only when the integral is computed: a five-point derivative can
    // still be turned back into its saved counts.
    if (self.Npts() < 7) throw SpectrelError("Integral calculation requires a spectrum of at least seven data points");
    result.Spectrum.Counts = PerChannel(self.Counts, mathlib::integrat);
  } else {
    result.Spectrum.Counts = Restore(undoDifferentiate, result.UndoDifferentiate);
  }
  result.UndoIntegrate = Pushed(undoIntegrate, self.Counts);
  return result;
}

}  // namespace spectrel
