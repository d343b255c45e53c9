#pragma once
// A Jet or ACE database of Windows converted once into a new database of this system: a copy of
// the template every project database starts from, every table of the old file copied into it row
// by row (tables the template lacks made from the old file's columns), then the schema upgrade.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "dao/Database.h"
#include "mdb/JetFile.h"

namespace serialize {

// Told before each table is copied (`index` counts from 0, `rows` 0) and after every
// rowsBetweenReports rows of it; returns false to stop.
using ConversionProgress = std::function<bool(const std::string& table, int index, int count, long rows)>;
inline constexpr long rowsBetweenReports = 1000;

class ConversionStopped : public std::runtime_error {
 public:
  ConversionStopped() : std::runtime_error("The conversion was stopped; nothing was written.") {}
};

// Copies every table of `source` into `db`: the rows of a table replace those the database has,
// missing fields and tables are added. Then runs the schema upgrade once.
void copyTables(mdb::TableReader& source, dao::Database& db, const ConversionProgress& progress = {});

// Converts the Jet or ACE file `source` into the new database `target`, made from `templateFile`.
// An existing target is refused; the source is only read. A failure or a stop leaves no file
// under the target's name and throws (mdb::JetReadError with libmdb's reason and table,
// ConversionStopped, or the database layer's error).
void convertJetDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& templateFile, const ConversionProgress& progress = {});

}  // namespace serialize
