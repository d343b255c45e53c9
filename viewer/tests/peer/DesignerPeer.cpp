// Reads the composition table as the print designer does, reaching everything by ProgID and
// member name, one command a line:
//   "open PATH"            a table made and given the program database at PATH
//   "spectrum"             a spectrum with a C 1s and an O 1s area, handed over by reference
//   "redraw" | "page N"    RedrawComptable; pagenum set
//   "cell S R C"           FormattedTextRC of the book's sheet S
//   "hidden S C"           ColHidden of the book's sheet S
//   "sen R"                GenerateSenFormula of row R with the worked example's columns
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Module.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// Returns a holder, so the object can be used after the temporary Variant it came from is gone;
// keeping the bare pointer would not allow that.
com::ComPtr<IDispatch> objectOf(const Variant& value) { return com::ComPtr<IDispatch>(value.pdispVal); }

// Builds the spectrum in the order its parts rely on: counts, then energy scale and acquisition
// values, then membership in the document, and last the two measured and identified areas.
com::ComPtr<IDispatch> makeSpectrum(IDispatch* doc) {
  auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  std::vector<LONG> counts(2600);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Energy falls as the index rises: index 0 is 280 + 0.1 * 2599 = 539.9 eV and index 2599 is
    // 280 eV.
    const double be = 280 + 0.1 * static_cast<double>(counts.size() - 1 - i);
    // The background is a flat 2000 counts; the peaks rise 30000 above it at 285 eV and 50000 at
    // 532 eV.
    counts[i] = 2000 + std::lround(30000 * std::exp(-std::pow((be - 285) / 0.8, 2)) +
                                   50000 * std::exp(-std::pow((be - 532) / 0.9, 2)));
  }
  putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
  for (const auto& [name, value] : {std::pair<const char*, Variant>{"LowBe", Variant(280.0)},
                                    {"DBe", Variant(0.1)},
                                    {"DwellMs", Variant(100)},
                                    {"NScans", Variant(10)},
                                    {"DetWidth", Variant(2.5)},
                                    {"IsScanned", Variant(true)},
                                    {"SensFactorExp", Variant(0.6)}})
    putProperty(spectrum.get(), name, value);
  // The source energy is an entry in the Properties collection and not a member of the spectrum,
  // so it cannot go through the loop above.
  callMethod(objectOf(getProperty(spectrum.get(), "Properties")).get(), "Add", {Variant("SrcEnergy"), Variant(1486.6)});
  callMethod(objectOf(getProperty(doc, "Datasets")).get(), "Add", {Variant(spectrum.get())});
  struct Line {
    LONG low, mid, high;
    const char* name;
    const char* row;
    double crossSection;
  };
  // The limits are data indices, so "low" in energy has the larger number. For carbon 2580, 2550
  // and 2520 are 281.9, 284.9 and 287.9 eV; for oxygen 110, 80 and 50 are 528.9, 531.9 and 534.9
  // eV.
  for (const Line& line : {Line{2580, 2550, 2520, "C 1s", "69", 1.0}, Line{110, 80, 50, "O 1s", "440", 2.93}}) {
    auto area = objectOf(
        callMethod(spectrum.get(), "AddAreaPeak",
                   {Variant(line.low), Variant(line.mid), Variant(line.high), Variant(1), Variant(1), Variant(false)}));
    callMethod(objectOf(getProperty(area.get(), "Properties")).get(), "Add", {Variant("XPSLine"), Variant(line.name)});
    // The identity is passed as text holding a number, beside the line name stored under XPSLine.
    putProperty(area.get(), "ChemicalID", Variant(line.row));
    putProperty(area.get(), "SensitivityFactor", Variant(line.crossSection));
    putProperty(area.get(), "IsIncluded", Variant(true));
  }
  return spectrum;
}

}  // namespace

// Keeps the table, document and spectrum between commands, so "open" has to come before the
// commands that read or redraw the table. Each command ends with one line of output, flushed by
// std::endl so that a caller waiting on a pipe sees it at once.
int main() {
  try {
    // Declared outside the loop so that the document and spectrum handed to the table outlive the
    // command that made them.
    com::ComPtr<IDispatch> table, doc, spectrum;
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      // Fetches the book anew and selects the sheet first, because cell, column and row properties
      // answer for the current sheet. The selection remains after the command.
      auto book = [&](long sheet) {
        auto b = objectOf(getProperty(table.get(), "Comptbl"));
        putProperty(b.get(), "Sheet", Variant(sheet));
        return b;
      };
      if (command == "open") {
        std::string path;
        words >> path;
        table = com::createObject<IDispatch>("VornViewer.Comptbl");
        auto engine = com::createObject<IDispatch>("DAO.DBEngine.36");
        auto database = callMethod(engine.get(), "OpenDatabase", {Variant(path)});
        putProperty(table.get(), "programdb", database);
        std::cout << "sheets " << getProperty(objectOf(getProperty(table.get(), "Comptbl")).get(), "NumSheets").toLong()
                  << std::endl;
      } else if (command == "spectrum") {
        doc = com::createObject<IDispatch>("Spectrel.EDoc");
        spectrum = makeSpectrum(doc.get());
        // These are named variables because the call takes them by reference. The cycle is a
        // short, which gives its Variant the 16-bit type.
        Variant docArg(doc.get()), specArg(spectrum.get()), cycle(short{1});
        callMethod(table.get(), "CDoc_SpectumListChanged",
                   {Variant::byRef(&docArg), Variant::byRef(&specArg), Variant::byRef(&cycle)});
        std::cout << "rows " << getProperty(book(1).get(), "LastRow").toLong() << std::endl;
      } else if (command == "redraw") {
        callMethod(table.get(), "RedrawComptable");
        std::cout << "redrawn" << std::endl;
      } else if (command == "page") {
        short page = 0;
        words >> page;
        // The number is read back from the table for the answer, so the caller sees what the table
        // kept and not what was sent. Text that is not a number is sent as 0 and one too large for
        // a short as 32767, the values the stream stores when reading fails.
        putProperty(table.get(), "pagenum", Variant(page));
        std::cout << "page " << getProperty(table.get(), "pagenum").toShort() << std::endl;
      } else if (command == "cell") {
        long sheet = 0, row = 0, col = 0;
        words >> sheet >> row >> col;
        std::cout << getProperty(book(sheet).get(), "FormattedTextRC", {Variant(row), Variant(col)}).toString()
                  << std::endl;
      } else if (command == "hidden") {
        long sheet = 0, col = 0;
        words >> sheet >> col;
        std::cout << (getProperty(book(sheet).get(), "ColHidden", {Variant(col)}).toBool() ? "hidden" : "shown")
                  << std::endl;
      } else if (command == "sen") {
        // The columns stand for Z, P, G and U, so "sen 2" asks for the formula Z2*((P2-G2)/(P2-
        // 284.6))^U2.
        Variant row(short{0}), cross(short{26}), source(short{16}), be(short{7}), exponent(short{21});
        // Reads straight into the Variant's short, which keeps its type as it was set; the 0 given
        // above is just a placeholder until then.
        words >> row.iVal;
        std::cout << callMethod(table.get(), "GenerateSenFormula",
                                {Variant::byRef(&row), Variant::byRef(&cross), Variant::byRef(&source),
                                 Variant::byRef(&be), Variant::byRef(&exponent)})
                         .toString()
                  << std::endl;
      } else {
        // An unknown word is answered too, so a caller that waits for one line per command does
        // not hang.
        std::cout << "unknown " << command << std::endl;
      }
    }
    return 0;
  } catch (const std::exception& error) {
    // Takes any standard exception, not just COM errors. The error becomes the answer to the
    // command that failed, and the process then ends with 1 without reading further commands.
    std::cout << "error " << error.what() << std::endl;
    return 1;
  }
}
