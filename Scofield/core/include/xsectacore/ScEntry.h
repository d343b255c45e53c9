#pragma once
// One line of the cross-section table, and the rows of a table in table order.
#include <string>
#include <vector>

struct ScEntry {
  std::string line;  // normal form, e.g. "Au 4f7"
  int atomic = 0;
  double energy = 0.0;          // typical binding energy, eV
  double crossSection = 999.0;  // relative to C 1s
  double lbe = 0.0;             // binding-energy window, eV
  double ube = 0.0;
  std::string symbol;
  std::string element;
  int principal = 0;  // 1: the line used for the element
  int index = 0;      // 0-based row in the table in use
};

using TScEntries = std::vector<ScEntry>;
