// A script client in its own process: knows the chart only by its ProgID and its members
// only by name. Titles the left axis with its argument, adds a series of two points and
// prints the title and the point count read back; on an error prints its text and exits with 1.
#include <cstdio>

#include "com/Com.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    auto chart = com::createObject<IDispatch>("TeeChart.TChart");
    com::Variant left = com::getProperty(com::getProperty(chart.get(), "Axis").pdispVal, "Left");
    com::Variant title = com::getProperty(left.pdispVal, "Title");
    com::putProperty(title.pdispVal, "Caption", argv[1]);
    com::Variant index = com::callMethod(chart.get(), "AddSeries", {6});
    com::Variant series = com::getProperty(chart.get(), "Series", {index});
    com::callMethod(series.pdispVal, "AddXY", {284.8, 1200.0});
    com::callMethod(series.pdispVal, "AddXY", {285.0, 1500.0, "", 255});
    std::printf("%s %ld", com::getProperty(title.pdispVal, "Caption").toString().c_str(),
                static_cast<long>(com::getProperty(series.pdispVal, "Count").lVal));
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s", e.description().c_str());
    return 1;
  }
}
