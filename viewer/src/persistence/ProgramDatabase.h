#pragma once
// The program database of the installation as the viewer reads it: opened in the workspace
// "VB" of the installation's workgroup account, its system options, its Scofield table and
// its chart colours.
#include <array>
#include <cstdint>
#include <memory>

#include "com/Variant.h"

namespace dao {
class Database;
class Workspace;
}  // namespace dao

namespace viewer {

struct ProgramDatabase {
  std::shared_ptr<dao::Workspace> workspace;
  std::shared_ptr<dao::Database> database;
};

// Sets the engine's workgroup file and the application folder, logs on to the workspace and
// opens "programdb.mdb" in it. A failure is shown with "... Application aborting." and
// raised with that text.
ProgramDatabase openProgramDatabase();

struct LineColours {
  std::int32_t background = 65535;
  std::int32_t peak = 255;
};
// The first row of "tblSystemOptions"; the defaults when it has none.
LineColours readLineColours(dao::Database& database);
// Writes them into the first row, adding one when there is none.
void writeLineColours(dao::Database& database, const LineColours& colours);

// Every row of "scofield", one column per row, as the engine's row array gives them.
com::Variant readScofield(dao::Database& database);

// Entries 1 to 127 of the colour table; entry 0 is unused.
using ColourTable = std::array<std::int32_t, 128>;
// Fills entries 1 to 127 from the first row of "qrytblcolor", entry i from the field
// "C" & ((i - 1) mod 25), a Null field giving 0; without a row the table stays as it is.
void loadColourTable(dao::Database& database, ColourTable& table);

}  // namespace viewer
