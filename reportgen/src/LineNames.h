#pragma once
// Line names of the cross-section table, through the process's one lookup object.
#include <string>
#include <string_view>

#include "interfaces/Xsecta.h"

namespace tabulon {

// "Xsecta.Lookup", made on first use and kept for the process.
ILookup& processLookup();

// The line of the table row that the text holds as a whole number; the text itself for any
// other text, a row outside the table or a failed lookup.
std::string lineOf(ILookup& lookup, std::string_view chemicalId);

}  // namespace tabulon
