#pragma once
// The progress of a conversion in a window of the program, for the programs (they link the
// Qt layer; this library does not).
#include <string>

#include "jetimport/JetConversion.h"
#include "ui/ProgressWindow.h"

namespace serialize {

inline ConversionProgress windowsDatabaseProgress() {
  ui::ProgressSteps steps = ui::progressWindowSteps("Converting a database made on Windows");
  return [steps](const std::string& table, int index, int count, long rows) {
    if (index < 0) return steps("Reading the tables of the file", 0, 1);
    std::string text = "Table " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + table;
    if (rows > 0) text += ", " + std::to_string(rows) + " rows";
    return steps(text, index, count);
  };
}

}  // namespace serialize
