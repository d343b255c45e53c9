#pragma once
// Spectra of the data model for the instrument windows' tests, and a chart binding that names
// the series drawing a spectrum.
#include <gtest/gtest.h>

#include <vector>

#include "com/Com.h"
#include "com/Module.h"
#include "com/Object.h"
#include "interfaces/Spectrel.h"
#include "testing/MachineRootTest.h"

namespace vorninstrument::testing {

// The chart object of a spectrum: its "grapharray" is the index of the series drawing it.
class Binding : public com::Object<IDispatch> {
 public:
  explicit Binding(long series) : series_(series) {}
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Its one member, whatever the name.
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    result->vt = VT_I4;
    result->lVal = series_;
    return S_OK;
  }

 private:
  long series_;
};

inline com::ComPtr<ISpectrumDataset> spectrum(double lowBe, double step, const std::vector<LONG>& counts) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::SafeArray data = com::SafeArray::of(VT_I4, counts);
  com::ComPtr<ISpectrumDataset> dataset;
  COM_CHECK(engine->CreateSpectrumDataset(lowBe, step, static_cast<LONG>(counts.size()), 1, 100, 1, com::Bstr("Raw"),
                                          data.get(), dataset.out()));
  return dataset;
}

inline com::ComPtr<IEDoc> document(const std::vector<com::ComPtr<ISpectrumDataset>>& spectra) {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  for (const auto& dataset : spectra) COM_CHECK(datasets->Add(dataset.get()));
  return doc;
}

class SpectrumTest : public ::testing::MachineRootTest {
 protected:
  SpectrumTest() { EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK); }
};

}  // namespace vorninstrument::testing
