#pragma once
// Depth profiles of the outside viewer for tests and the demo: cycles of real datasets with
// fitted composition groups.
#include <optional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Tabulon.h"

namespace tabulon::testing {

struct PeakValues {
  std::string displayName = {};
  std::string chemicalId = {};
  double be = 284.6;
  double fwhm = 1.2;
  double height = 1000;
  double area = 5000;
  double sensitivityFactor = 1;
  double srcEnergy = 1486.6;
  double sensFactorExp = 0.7;
};

struct DatasetValues {
  long cycle = 1;
  long scans = 4;
  std::vector<PeakValues> peaks = {};
};

// A dataset of the data-reduction library (registered) with one fitted group of the peaks.
com::ComPtr<ISpectrumDataset> makeDataset(const DatasetValues& values);

// Items enumerated in their order (a cycle's datasets, or a profile's cycles); Item gives
// `indexed` for the index 1 and fails otherwise, or always when it is not set.
class TFakeItems : public com::Object<IDepthProfileCycleImpl<TFakeItems>> {
 public:
  TARNEX_DECL_IDEPTHPROFILECYCLE
  std::vector<com::Variant> items;
  com::ComPtr<ISpectrumDataset> indexed;
};

// A profile whose Cycles gives the cycles, or fails with `failure` when it is set.
class TFakeDepthProfile : public com::Object<IDepthProfileImpl<TFakeDepthProfile>> {
 public:
  TARNEX_DECL_IDEPTHPROFILE
  com::ComPtr<TFakeItems> cycles_ = com::make<TFakeItems>();
  std::optional<std::string> failure;
};

// A cycle of datasets, the first of them indexed.
com::ComPtr<TFakeItems> makeCycle(const std::vector<DatasetValues>& datasets);
// A profile of such cycles.
com::ComPtr<TFakeDepthProfile> makeProfile(const std::vector<std::vector<DatasetValues>>& cycles);

}  // namespace tabulon::testing
