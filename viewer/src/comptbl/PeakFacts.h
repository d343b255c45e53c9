#pragma once
// What a row of the composition book shows of an area or peak and its spectrum, read so
// that a value that cannot be had is told apart from a value.
#include <optional>
#include <string>
#include <vector>

#include "LinkedViewer.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer::comptbl {

// The mark of an area or peak without an assigned line.
inline constexpr double kNoCrossSection = 999;

com::ComPtr<ICompositionGroup> groupOf(IPeak* peak);
com::ComPtr<ISpectrumDataset> datasetOf(IPeak* peak);
// An entry of a property list as text; none when missing.
std::optional<std::string> propertyText(IPropertyList* list, const std::string& name);
std::optional<std::string> peakProperty(IPeak* peak, const std::string& name);
std::optional<std::string> groupProperty(ICompositionGroup* group, const std::string& name);
// The line designation: the peak's "XPSLine", else its group's.
std::optional<std::string> xpsLine(IPeak* peak);
// The cross-section, or 999 when it cannot be read.
double crossSection(IPeak* peak);
// Seconds: scanned DetWidth / DBe x DwellMs x NScans / 1000, else DwellMs x NScans / 1000;
// none when the product of dwell and scans overflows 32 bits.
std::optional<double> acquisitionTime(ISpectrumDataset* dataset);
// The spectrum's "SrcEnergy", else the energy the area or peak was made with.
double sourceEnergy(ISpectrumDataset* dataset, IPeak* peak);

// The reference line energy after the colon of "AtomID"; none when it is missing or empty.
std::optional<double> referenceEnergy(IPeak* peak);
// Be plus the shift of the spectrum the peak's chart object draws, minus the reference.
double chemicalShift(IPeak* peak, double reference);

// The label of the identified line: the table's label for a row number, a name as written;
// none for an unidentified one or a row outside the table.
std::optional<std::string> lineLabel(IPeak* peak, const std::vector<ScofieldLine>& lines);

}  // namespace viewer::comptbl
