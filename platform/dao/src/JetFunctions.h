#pragma once

struct sqlite3;

namespace dao {

// Registers the collation JETTEXT and the jet_* functions that translated SQL uses.
void registerJetFunctions(sqlite3* db);

}  // namespace dao
