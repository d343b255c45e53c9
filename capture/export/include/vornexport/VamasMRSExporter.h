#pragma once
// Writes a document as a VAMAS file (ISO 14976): experiment mode NORM, scan mode REGULAR, one
// block per exported spectrum, every line ended by CR LF.
#include <ostream>
#include <string>

#include "interfaces/Spectrel.h"

namespace vornexport {

class VamasMRSExporter {
 public:
  // Every dataset (allRegions) or the visible ones, from the first line to "end of experiment".
  // An error of the data model ends the export; the lines written stay in the stream, so a
  // file is written only from a text that was built whole.
  void Export(IEDoc* doc, std::ostream& stream, bool allRegions);

  std::string Institution = "Unspecified";
  std::string InstrumentModel = "Unspecified";
  // The species and transition labels of the block being written.
  std::string label;
  std::string State;

 private:
  void writeBlock(std::ostream& stream, ISpectrumDataset* dataset);
};

}  // namespace vornexport
