// A script client in its own process: knows the data-reduction engine only by its ProgID and its
// members only by name. Imports a data file, searches its first spectrum for peaks and then asks
// for the interactive fit; after each step it prints the display libraries the process has loaded.
#include <cstdio>

#include "com/Com.h"
#include "testing/DisplayStack.h"

using testing::loadedDisplayLibraries;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    auto engine = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
    com::Variant doc = com::callMethod(engine.get(), "ImportSpectra", {argv[1], 3});
    com::Variant datasets = com::getProperty(doc.pdispVal, "Datasets");
    com::Variant dataset = com::getProperty(datasets.pdispVal, "Item", {1});
    const LONG npts = com::getProperty(dataset.pdispVal, "Npts").toLong();
    com::Variant peaks = com::callMethod(dataset.pdispVal, "SearchForPeaks", {npts - 8, 7, false});
    std::printf("%d peaks found, display libraries: %s\n", com::getProperty(peaks.pdispVal, "Count").toLong(),
                loadedDisplayLibraries().c_str());
    try {
      com::callMethod(dataset.pdispVal, "PerformPeakFit", {100, 80, 60, 0, 2, false, 150, 40, 0, 1000});
      std::printf("fitted\n");
    } catch (const com::ComError& e) { std::printf("%s\n", e.description().c_str()); }
    std::printf("display libraries: %s\n", loadedDisplayLibraries().c_str());
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
}
