#pragma once
// The binding of a spectrum dataset: it owns the dataset's curve on the viewer's chart,
// found again by its series name, and rebuilds it from the data on request.
#include <memory>
#include <string>

#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
class Series;
}  // namespace chart

namespace viewer {

class SpectrumObject : public com::Object<_SpectrumImpl<SpectrumObject>, com::SupportsErrorInfo<_Spectrum>,
                                          com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Spectrum>> {
 public:
  TARNEX_DECL__SPECTRUM

  // A new binding of the dataset on the viewer's chart, stored in the dataset's ObjectRef.
  static com::ComPtr<SpectrumObject> bind(const ViewerLink& viewer, ISpectrumDataset* dataset);
  // True when the chart holds its series exactly when its dataset's Visible says so.
  bool showsAsItsDatasetSays() const;

 private:
  chart::Series* series() const;
  void build(ISpectrumDataset& dataset, chart::Series& series, LONG npts, bool scanned);
  void update(ISpectrumDataset& dataset, chart::Series& series, LONG npts, bool scanned);
  LONG colourOf(ISpectrumDataset& dataset, bool nullAsZero);
  void redrawGroups(ISpectrumDataset& dataset);
  void removeSeries();

  ViewerLink viewer_;
  std::shared_ptr<chart::Chart> chart_;
  com::ComPtr<ISpectrumDataset> spec_;
  std::string seriesName_;
  LONG colour_ = 0;
  bool sVisible_ = false;
};

}  // namespace viewer
