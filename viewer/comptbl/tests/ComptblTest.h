#pragma once
// The composition table's tests: the delivered program database, a table made by its ProgID
// and given that database, a stand-in viewer behind the viewer's declared members and events,
// and documents of Spectrel objects built as element identification leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ComptblObject.h"
#include "DispatchDouble.h"
#include "ViewerTest.h"
#include "com/ConnectionPoint.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "schema/ProgramDatabases.h"

namespace viewer::comptbl::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;
using viewer::test::DispatchDouble;
using viewer::test::ViewerTest;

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

class ComptblTest : public ViewerTest {
 protected:
  ComptblTest();

  ComptblObject& object() { return *static_cast<ComptblObject*>(table.get()); }
  IDispatch* tableDispatch() const { return static_cast<IDispatch*>(table.get()); }
  com::ComPtr<IDispatch> book();
  // Through the book as the print designer reads it.
  std::string text(long sheet, long row, long col);
  std::string formatted(long sheet, long row, long col);
  std::string formula(long sheet, long row, long col);
  double number(long sheet, long row, long col);
  // Links the stand-in and rebuilds from its current spectrum.
  void show();
  // The program database's cross-section table as the viewer reads it.
  static Variant scofieldRows(dao::Database& database);

  std::shared_ptr<dao::Database> database;
  com::ComPtr<_Comptbl> table;
  StandInViewer viewer;
};

}  // namespace viewer::comptbl::test
