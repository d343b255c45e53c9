/*
 * Finds peaks in a spectrum of counts with a zero-area filter, then measures position, area,
 * background, height and width for each. Search slides along the channels. A hit from
 * IsPeakChannel may be widened by FindMultiplet, then bounded by FindEdges, and is stored only if
 * it passes the significance tests. Index 0 is the highest binding energy, so indices and energies
 * run in opposite directions. FindEdges remembers the last right edge between peaks, so peaks must
 * be handled in rising index order, and Search resets that edge on entry.
 */
#include "spectrelcore/PeakSearch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr PeakSearchCoefficients kDefaultCoefficients{1.3f, 3.0f, 2.5f, 21.166f};

// One mutable set for the whole process: a change made through PeakSearchCoeffs reaches every
// later search until RestorePeakSearchDefaults copies the constants back.
PeakSearchCoefficients coefficients = kDefaultCoefficients;

}  // namespace

PeakSearchCoefficients& PeakSearchCoeffs() { return coefficients; }

void RestorePeakSearchDefaults() { coefficients = kDefaultCoefficients; }

TPeakSearch::TPeakSearch(std::span<const std::int32_t> counts, double lowBe, double dBe, std::int32_t resolution)
    : y_(counts.begin(), counts.end()),
      be0_(lowBe + (static_cast<double>(counts.size()) - 1.0) * std::fabs(dBe)),
      dBe_(dBe),
      resolution_(resolution) {
  results_.reserve(25);
}

// An index past either end reads the end channel, so three-point formulas work at the borders.
// Needs at least one count.
float TPeakSearch::At(int index) const { return y_[std::clamp(index, 0, Npts() - 1)]; }

// The weights sum to zero (2 * (1 + 3 + 6 + 5 - 9) - 12), and they are symmetric, so a flat or
// sloping background gives 0 and a peak gives a negative value. Reads six channels on both sides
// without a bounds check, so i must lie in 6 .. Npts() - 7.
float TPeakSearch::Filter(int i) const {
  const auto& y = y_;
  return (y[i - 6] + y[i + 6]) + 3.0f * (y[i - 5] + y[i + 5]) + 6.0f * (y[i - 4] + y[i + 4]) +
         5.0f * (y[i - 3] + y[i + 3]) - 9.0f * (y[i - 1] + y[i + 1]) - 12.0f * y[i];
}

float TPeakSearch::PointsPerResolution() const {
  // Measured in channels: a resolution of 1 and a step of 0.1 give 20.
  return (static_cast<float>(resolution_) + 1.0f) / static_cast<float>(dBe_);
}

// Nearest index, halves up; positions far outside the spectrum map just outside it.
int TPeakSearch::NearestIndex(float position) const {
  // Limiting before the cast keeps a huge position from overflowing int; the results -1 and Npts()
  // are then rejected by the range test in Search.
  const float limited = std::clamp(position, -1.0f, static_cast<float>(Npts()));
  return static_cast<int>(std::floor(limited + 0.5f));
}

// The pair holds the filter values before and at j, and each call moves it on by one channel, so
// only one new filter value is computed. Position is written only once the filter tests have
// passed, and it may be written even when the result is false.
bool TPeakSearch::IsPeakChannel(int j, FilterPair& pair, float& position) const {
  const float a = pair.previous;
  const float b = pair.current;
  pair.previous = b;
  if (j + 1 <= Npts() - 7) pair.current = Filter(j + 1);
  const float c = pair.current;

  // The filter must have a local minimum at j, deeper than a noise limit that grows with the
  // square root of the count.
  if (!(a <= 0.0f && a >= b)) return false;
  const double noise = 2.5 * PeakSearchCoeffs().SdCoeff * std::sqrt(std::fabs(static_cast<double>(y_[j])));
  if (!(std::fabs(static_cast<double>(b)) > noise)) return false;
  if (!(c <= 0.0f && c >= b)) return false;

  // The filter minimum can sit beside the true maximum, so r moves to the highest count within
  // three channels of j.
  int r = j;
  for (int k = -3; k <= 3; ++k) {
    const int below = std::max(j - k, 0);
    if (y_[below] > y_[r]) r = below;
    const int above = std::min(j + k, Npts() - 1);
    if (y_[above] > y_[r]) r = above;
  }

  const float perResolution = PointsPerResolution();
  // Vertex of the parabola through three channels. Counts 80, 100, 90 give d = 60 and a shift of
  // 10 / 60, about 0.17 channels toward the higher neighbour.
  const float d = 2.0f * (2.0f * At(r) - At(r + 1) - At(r - 1));
  position = d == 0.0f ? static_cast<float>(r) : static_cast<float>(r) + (At(r + 1) - At(r - 1)) / d;
  if (std::fabs(position - static_cast<float>(r)) <= 1.5f * perResolution) return true;

  // The parabola landed too far away, as on a nearly flat top, so the centroid of five channels is
  // tried with a tighter limit.
  float weighted = 0.0f;
  float sum = 0.0f;
  for (int k = r - 2; k <= r + 2; ++k) {
    weighted += static_cast<float>(k) * At(k);
    sum += At(k);
  }
  if (sum <= 0.0f) return false;
  position = weighted / sum;
  return std::fabs(position - static_cast<float>(r)) <= 1.2f * perResolution;
}

// Looks for further peaks close behind the one at p0. Each one found widens the window by two
// channels, and position ends up describing the last candidate measured. The caller seeds position
// with p0.
bool TPeakSearch::FindMultiplet(int& i, float p0, FilterPair& pair, float& position) const {
  const int i0 = i;
  float window = PointsPerResolution() * PeakSearchCoeffs().MultipletDeltaChCoeff + 0.5f;
  int steps = 0;
  bool found = false;
  for (;;) {
    ++i;
    const bool isPeak = IsPeakChannel(i, pair, position);
    if (isPeak) {
      found = true;
      i = std::max(static_cast<int>(std::clamp(position, -1.0f, static_cast<float>(Npts()))) + 1, i + 1);
      window += 2.0f;
    }
    ++steps;
    if (!isPeak && i >= i0 + static_cast<int>(window)) break;
    if (steps > 20 || i + 7 >= Npts() - 1) break;
  }
  // Nothing new was located, so the scan position goes back to where it was on entry.
  if (std::fabs(position - p0) < 0.01f) i = i0;
  return found;
}

float TPeakSearch::EndMean(int index) const { return (At(index - 1) + At(index) + At(index + 1)) / 3.0f; }

float TPeakSearch::BackgroundArea(int lo, int hi) const {
  // Trapezoid under the line joining the end means: ends 40 and 60 over channels 10 to 19 give 100
  // * 10 / 2 = 500.
  return (EndMean(lo) + EndMean(hi)) * static_cast<float>(hi - lo + 1) / 2.0f;
}

float TPeakSearch::NetArea(int lo, int hi) const {
  float gross = 0.0f;
  for (int k = lo; k <= hi; ++k) gross += y_[k];
  return gross - BackgroundArea(lo, hi);
}

// Walks outward from the peak while counts keep falling, then shifts both edges to where the net
// area is largest. Records the right edge even if Search later rejects the peak.
TPeakSearch::Edges TPeakSearch::FindEdges(int i1, int i2) {
  const PeakSearchCoefficients& coeffs = PeakSearchCoeffs();
  const int w = static_cast<int>(std::lround(std::clamp(PointsPerResolution() * coeffs.IncCoeff, 1.0f, 10.0f)));
  const auto rises = [&](int a, int neighbour) {
    // The count less its scaled statistical error must still reach the neighbour w channels
    // further out. With an EdgeCoeff of 1, a count of 100 goes on only if that neighbour is at
    // most 90.
    return y_[a] - coeffs.EdgeCoeff * std::sqrt(std::fabs(y_[a])) >= y_[neighbour];
  };

  int lo = i1;
  while (lo > w && rises(lo, lo - w)) --lo;
  int hi = i2;
  while (hi < Npts() - 1 - w && rises(hi, hi + w)) ++hi;

  const int last = Npts() - 1;
  // Moving one edge changes the background line for the other, hence the second pass. Candidates
  // run from halfway back toward the peak to w channels outside the edge.
  for (int pass = 0; pass < 2; ++pass) {
    float reference = NetArea(lo, hi);
    int remembered = hi;
    for (int h = std::max((hi + i2) / 2, lo); h <= std::min(hi + w, last); ++h) {
      const float net = NetArea(lo, h);
      if (net > reference) {
        remembered = h;
        reference = net;
      }
    }
    hi = remembered;

    remembered = std::max(lo, previousRightEdge_);
    // Starting no lower than the previous right edge keeps neighbouring peaks from claiming the
    // same channels.
    for (int l = std::max({lo - w, previousRightEdge_, 0}); l <= (lo + i1) / 2 && l <= hi; ++l) {
      const float net = NetArea(l, hi);
      if (net > reference) {
        remembered = l;
        reference = net;
      }
    }
    lo = remembered;
  }

  Edges edges;
  edges.lo = lo;
  edges.hi = hi;
  edges.bL = EndMean(lo);
  edges.bH = EndMean(hi);
  edges.background = BackgroundArea(lo, hi);
  edges.gross = 0.0f;
  for (int k = lo; k <= hi; ++k) edges.gross += y_[k];
  previousRightEdge_ = hi;
  return edges;
}

namespace {

// Where the straight line between two whole-count points reaches the level; the
// inner point when the two counts are equal.
float Interpolate(float innerX, float innerY, float outerX, float outerY, float level) {
  const float yi = std::trunc(innerY);
  const float yo = std::trunc(outerY);
  if (yi == yo) return innerX;
  // Inner point (11, 100), outer point (10, 60) and level 80 give 10 + 20 * 1 / 40 = 10.5.
  return outerX + (std::trunc(level) - yo) * (innerX - outerX) / (yi - yo);
}

}  // namespace

// Walks down in index from i until below stopIndex or the count falls under the level.
float TPeakSearch::CrossingBelow(int i, int stopIndex, float level) const {
  int j = i - 1;
  while (j >= stopIndex && y_[j] >= level) --j;
  // The walk ran off the spectrum, so there is no outer point to interpolate with.
  if (j < 0) return static_cast<float>(j + 1);
  return Interpolate(static_cast<float>(j + 1), y_[j + 1], static_cast<float>(j), y_[j], level);
}

float TPeakSearch::CrossingAbove(int i, int stopIndex, float level) const {
  int j = i + 1;
  while (j <= stopIndex && y_[j] >= level) ++j;
  if (j > Npts() - 1) return static_cast<float>(j - 1);
  return Interpolate(static_cast<float>(j - 1), y_[j - 1], static_cast<float>(j), y_[j], level);
}

// Each side uses its own background end: bL 20, a count of 100 and a fraction of 0.5 put the lower
// level at 60. The result is an energy, not a channel count.
float TPeakSearch::PeakWidth(const Edges& edges, int i1, int i2, float fraction, bool multiplet) const {
  const float lowerLevel = edges.bL + (y_[i1] - edges.bL) * fraction;
  const float lower = static_cast<float>(i1) - CrossingBelow(i1, edges.lo, lowerLevel);
  const float upperLevel = edges.bH + (y_[i2] - edges.bH) * fraction;
  const float upper = CrossingAbove(i2, edges.hi, upperLevel) - static_cast<float>(i2);

  const float dBe = static_cast<float>(dBe_);
  const float perResolution = PointsPerResolution();
  if (!multiplet && lower <= perResolution && upper <= perResolution) return (lower + upper) * dBe;
  // For a multiplet the distance between the outer peaks is added only when the sides are
  // lopsided: 3 and 4 add nothing, 2 and 5 do. A single peak has i1 equal to i2, so its result is
  // the same either way.
  if (std::min(lower, upper) >= std::fabs(lower - upper)) return (lower + upper) * dBe;
  return (lower + upper + static_cast<float>(i2 - i1)) * dBe;
}

int TPeakSearch::Search(int start, int count, bool findMultiplets) {
  // These limits keep Filter(i - 1) and Filter(i) inside the spectrum for the whole loop, whose
  // end is inclusive. A refused range returns -1 and leaves the earlier results in place.
  if (start < 7 || count < 5 || start + count > Npts() - 7) return -1;
  results_.clear();
  previousRightEdge_ = 0;

  int i = start;
  while (i <= start + count) {
    FilterPair pair{Filter(i - 1), Filter(i)};
    float position = 0.0f;
    if (!IsPeakChannel(i, pair, position)) {
      ++i;
      continue;
    }
    ++i;
    const float p1 = position;
    float p2 = position;
    bool multiplet = false;
    if (findMultiplets) {
      float second = position;
      multiplet = FindMultiplet(i, p1, pair, second);
      if (multiplet) p2 = second;
    }
    const int i1 = NearestIndex(p1);
    const int i2 = NearestIndex(p2);
    if (i1 < 0 || i2 < 0 || i1 >= Npts() || i2 >= Npts()) continue;

    const Edges edges = FindEdges(i1, i2);
    // The scan resumes at the right edge, so the flank of this peak is not searched again.
    i = std::max(edges.hi, i);
    const int lo = edges.lo;
    const int hi = edges.hi;

    const float dBe = static_cast<float>(dBe_);
    // A resolution of 2 and a step of 0.5 require hi - lo to be at least 5.
    if (!(static_cast<float>(hi - lo) * dBe > static_cast<float>(resolution_) * 0.5f + 1.0f)) continue;

    const auto backgroundAt = [&](int k) {
      if (lo == hi) return 0.0f;
      return edges.bL + static_cast<float>(k - lo) * (edges.bH - edges.bL) / static_cast<float>(hi - lo);
    };
    const float h1 = y_[i1] - backgroundAt(i1);
    const float h2 = y_[i2] - backgroundAt(i2);
    const float peakPosition = h2 > h1 ? p2 : p1;
    const float height = h2 > h1 ? h2 : h1;

    const double gross = edges.gross;
    const double background = edges.background;
    // Counting variance of the net area: gross contributes itself, and the two three-channel end
    // means scaled by the width n contribute n * background / 6. Gross 1000, background 600 and 12
    // channels give 2200.
    const double uncertaintySquared = gross + static_cast<double>(hi - lo + 1) * background / 6.0;
    // The net area must exceed about 1.67 standard deviations.
    if (uncertaintySquared <= 0.0 || !(0.6 * (gross - background) > std::sqrt(uncertaintySquared))) continue;
    if (!(height > 5.0f * std::sqrt(std::fabs((edges.bL + edges.bH) / 2.0f)))) continue;
    const float fwhm = PeakWidth(edges, i1, i2, 0.5f, multiplet);
    if (!(fwhm > 0.5f)) continue;

    PeakDescriptor peak;
    peak.Mean = be0_ - static_cast<double>(peakPosition) * dBe_;
    peak.Fwhm = fwhm;
    peak.Height = height;
    peak.Area = edges.gross - edges.background;
    peak.Background = edges.background;
    peak.IndexofMaximum = NearestIndex(peakPosition);
    // The lower index is the higher energy, hence lo goes to HighIndex and hi to LowIndex.
    peak.HighIndex = lo;
    peak.LowIndex = hi;
    peak.MidIndex = lo;
    peak.BackgroundType = 0;
    peak.IsMultiplet = multiplet;
    results_.push_back(peak);
  }
  return static_cast<int>(results_.size());
}
