// Saves one large reduced document over and over into a project database until it is
// killed: the serializer and the documents reached by ProgID, members called by name.
// Arguments: the database, the number of spectra and, optionally, "asked": then each save
// waits for a line on standard input, and the peer ends when the input ends; after it, the lock
// retries of 100 ms each that a save waits for the tables (600 unless given). Prints
// "saved <DocID>" after each save and "refused <error>" after each save that failed.
#include <cstdio>
#include <string_view>
#include <vector>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "interfaces/Serdalon.h"

namespace {

using com::Variant;

constexpr int points = 2000;

// Replaces the document of the same name each time.
class Overwrite : public com::Object<com::Dual<__EDocSerializer2>> {
 public:
  HRESULT OnOverwrite(Database*, IEDoc*, VARIANT_BOOL* overwrite) override {
    *overwrite = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT OnUpdate(Database*, BSTR, VARIANT_BOOL*) override { return S_OK; }
};

com::ComPtr<IDispatch> analysedSpectrum() {
  std::vector<LONG> counts(points);
  for (int i = 0; i < points; ++i) counts[i] = 1000 + (i * 37) % 500;
  auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  com::putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
  com::callMethod(spectrum.get(), "AddAreaPeak",
                  {Variant(299), Variant(200), Variant(100), Variant(1), Variant(1), Variant(false)});
  return spectrum;
}

int run(const char* file, int spectra, bool asked, long lockRetries) {
  COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
  dao::DBEngine engine;
  engine.SetOption(dao::dbLockRetry, Variant(lockRetries));
  auto db = engine.OpenDatabase(file);
  Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
  auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  com::callMethod(index.get(), "ScanFile", {Variant(file)});
  Variant unit = com::callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {Variant("Steel"), Variant("run1")});
  auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
  com::putProperty(doc.get(), "DocName", Variant("DR1"));
  com::callMethod(com::getProperty(doc.get(), "Properties").pdispVal, "Add", {Variant("RawDataUnit"), unit});
  IDispatch* datasets = com::getProperty(doc.get(), "Datasets").pdispVal;
  for (int i = 0; i < spectra; ++i) com::callMethod(datasets, "Add", {Variant(analysedSpectrum().get())});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  com::ComPtr<IConnectionPoint> point;
  COM_CHECK(serializer.query<IConnectionPointContainer>()->FindConnectionPoint(DIID___EDocSerializer2, point.out()));
  auto sink = com::make<Overwrite>();
  DWORD cookie = 0;
  COM_CHECK(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie));
  for (char line[16]; !asked || std::fgets(line, sizeof line, stdin);) {
    try {
      long docId = com::callMethod(serializer.get(), "SaveEdoc", {database, Variant(doc.get())}).toLong();
      std::printf("saved %ld\n", docId);
    } catch (const std::exception& e) { std::printf("refused %s\n", e.what()); }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return 2;
  try {
    return run(argv[1], std::atoi(argv[2]), argc >= 4 && std::string_view(argv[3]) == "asked",
               argc == 5 ? std::atol(argv[4]) : 600);
  } catch (const std::exception& e) {
    std::printf("failed %s\n", e.what());
    return 1;
  }
}
