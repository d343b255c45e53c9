#pragma once
// Documents of the data model as the exports read them, made through the registered library.
#include <optional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace vornexport::testing {

struct DatasetSpec {
  std::string name = {};
  std::string region = "C1s";
  std::string method = {};
  double lowBe = 280;
  double step = 0.5;
  std::vector<LONG> counts = {10, 20, 30};
  LONG scans = 1;
  LONG dwellMs = 100;
  LONG resolution = 2;
  LONG spotSize = 3;
  bool visible = true;
  LONG cycle = 0;
  LONG groupId = 0;
  bool scanned = false;
  double detectorWidth = 10;
  double floodGun = 0;
  double sensFactorExp = 0.7;
  DATE endTime = 0;
  std::string comment = {};
  std::string operatorName = {};
  std::string experiment = "Run7";
  std::string project = "Steel";
  std::optional<DATE> etchTime = {};
};

struct PeakSpec {
  std::string displayName = {};
  std::string chemicalId = {};
  std::vector<LONG> envelope = {};  // none: the peak was not fitted
};

com::ComPtr<IEDoc> makeDocument(const std::string& path = "/data/Steel.mdb", const std::string& description = {});
com::ComPtr<ISpectrumDataset> addDataset(IEDoc* doc, const DatasetSpec& spec);
// A group over the points high to low (indexes), with a linear background and no fit.
com::ComPtr<ICompositionGroup> addAreaGroup(ISpectrumDataset* dataset, LONG high, LONG low);
// The same group fitted: its composite and its peaks.
com::ComPtr<ICompositionGroup> addFittedGroup(ISpectrumDataset* dataset, LONG high, LONG low,
                                              const std::vector<LONG>& composite, const std::vector<PeakSpec>& peaks);

// The group's background counts and energies as the data model gives them.
std::vector<double> backgroundOf(ICompositionGroup* group);
std::vector<double> energiesOf(ICompositionGroup* group);

}  // namespace vornexport::testing
