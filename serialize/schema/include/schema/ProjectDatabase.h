#pragma once
// A project database is a file with the table "tbldbdesc"; one that an older version of the
// system left may lack it but has the document tables. It is recognised by reading only, so that
// a file that is none (another program's database, an empty file) is refused before anything
// opens it for writing, and stays as it was.
#include <array>
#include <string_view>

#include "dao/DBEngine.h"
#include "dao/Database.h"

namespace serialize {

// The tables that the index reads.
inline constexpr std::array<const char*, 4> kDocumentTables{"RawtblDoc", "RawDataSets", "tblDoc", "DataSets"};

// Fails with the engine's error: "… cannot find the input table or query 'tbldbdesc' …", or
// "Unrecognized database format …" for a file that is no database at all.
void RequireProjectDatabase(dao::Database& db);
// The same of the file, where the document tables also mark one of an older version. The file is
// opened through the engine for reading only and closed again, also on failure.
void RequireProjectDatabase(dao::DBEngine& engine, std::string_view path);

}  // namespace serialize
