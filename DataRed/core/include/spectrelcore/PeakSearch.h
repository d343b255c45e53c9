#pragma once
// Model-free search for the peaks of a spectrum: a zero-sum filter marks candidate
// channels, each candidate gets edges, a straight background, net height, net area
// and width, and is kept when it passes the significance and width tests.
#include <cstdint>
#include <span>
#include <vector>

// Tuning values shared by every search in the process.
struct PeakSearchCoefficients {
  float IncCoeff;
  float EdgeCoeff;
  float MultipletDeltaChCoeff;
  float SdCoeff;
};

PeakSearchCoefficients& PeakSearchCoeffs();
void RestorePeakSearchDefaults();

class TPeakSearch {
 public:
  struct PeakDescriptor {
    double Mean = 0.0;
    double Fwhm = 0.0;
    double Height = 0.0;
    double Area = 0.0;
    double Background = 0.0;
    std::int32_t IndexofMaximum = 0;
    std::int32_t HighIndex = 0;
    std::int32_t LowIndex = 0;
    std::int32_t MidIndex = 0;
    std::int32_t BackgroundType = 0;
    bool IsMultiplet = false;
  };

  // counts in dataset order: index 0 is the highest binding energy.
  TPeakSearch(std::span<const std::int32_t> counts, double lowBe, double dBe, std::int32_t resolution);

  // Searches count points from index start; -1 when the range leaves no room for the filter.
  int Search(int start, int count, bool findMultiplets);

  const std::vector<PeakDescriptor>& Results() const { return results_; }

 private:
  struct FilterPair {
    float previous;
    float current;
  };
  struct Edges {
    int lo = 0;
    int hi = 0;
    float bL = 0.0f;
    float bH = 0.0f;
    float background = 0.0f;
    float gross = 0.0f;
  };

  int Npts() const { return static_cast<int>(y_.size()); }
  float At(int index) const;
  float Filter(int i) const;
  float PointsPerResolution() const;
  int NearestIndex(float position) const;
  bool IsPeakChannel(int j, FilterPair& pair, float& position) const;
  bool FindMultiplet(int& i, float p0, FilterPair& pair, float& position) const;
  float EndMean(int index) const;
  float BackgroundArea(int lo, int hi) const;
  float NetArea(int lo, int hi) const;
  Edges FindEdges(int i1, int i2);
  float CrossingBelow(int i, int stopIndex, float level) const;
  float CrossingAbove(int i, int stopIndex, float level) const;
  float PeakWidth(const Edges& edges, int i1, int i2, float fraction, bool multiplet) const;

  std::vector<float> y_;
  double be0_;
  double dBe_;
  std::int32_t resolution_;
  int previousRightEdge_ = 0;
  std::vector<PeakDescriptor> results_;
};
