#pragma once
// Documents of Spectrel objects as measuring, fitting and element identification leave them,
// and a stand-in viewer behind the viewer's declared members and events, for the composition
// table's tests and benchmarks.
#include <string>
#include <vector>

#include "DispatchDouble.h"
#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "interfaces/VornViewer.h"

namespace viewer::comptbl::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;
using viewer::test::DispatchDouble;

// The source of the stand-in's events; it has no members of its own.
class ViewerEventSource : public com::Object<IDispatch, com::ConnectionPointContainer> {
 public:
  ViewerEventSource() : point_(addConnectionPoint(DIID___ViewCtl)) {}
  com::ConnectionPoint& point() { return point_; }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  com::ConnectionPoint& point_;
};

// Stands in for the viewer control: its document, current spectrum and cross-section table,
// and what the table asks of it.
class StandInViewer {
 public:
  StandInViewer();

  IDispatch* dispatch() const { return dispatch_.get(); }
  com::ConnectionPoint& events() { return source_->point(); }

  com::ComPtr<IEDoc> doc;
  com::ComPtr<ISpectrumDataset> current;
  Variant scofield;
  com::ComPtr<IPeak> currentPeak;
  int resets = 0;
  int repaints = 0;
  std::vector<double> shifts;

 private:
  com::ComPtr<ViewerEventSource> source_;
  DispatchDouble* double_ = nullptr;
  com::ComPtr<IDispatch> dispatch_;
  DispatchDouble* chart_ = nullptr;
  com::ComPtr<IDispatch> chartRef_;
};

// A peak or area as element identification leaves it: its line, cross-section and row.
struct Line {
  std::string name;
  long row;
  double crossSection;
  std::string atomId;
};

com::ComPtr<ISpectrumDataset> makeDataset(IEDoc* doc, double lowBe, long points, bool scanned = true);
com::ComPtr<IPeak> measureArea(ISpectrumDataset* dataset, long low, long mid, long high);
com::ComPtr<ICompositionGroup> fittedGroup(ISpectrumDataset* dataset, const std::vector<double>& energies);
void assignLine(IPeak* peak, const Line& line);

}  // namespace viewer::comptbl::test
