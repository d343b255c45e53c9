#pragma once
// A Jet or ACE database of Windows converted once into a new database of this system: a copy of
// the template every project database starts from, every table of the old file copied into it row
// by row (tables the template lacks made from the old file's columns), then the schema upgrade.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "dao/Database.h"
#include "mdb/JetFile.h"

namespace serialize {

// Told before each table is copied (`index` counts from 0, `rows` 0) and after every
// rowsBetweenReports rows of it, and asked again with what it was told last after each tenth of a
// second in which the reader reported nothing (`index` -1 and `count` 0 while it reads the file's
// catalog); returns false to stop.
using ConversionProgress = std::function<bool(const std::string& table, int index, int count, long rows)>;
inline constexpr long rowsBetweenReports = 1000;

class ConversionStopped : public std::runtime_error {
 public:
  ConversionStopped() : std::runtime_error("The conversion was stopped; nothing was written.") {}
};

// The refusal of a file made on Windows that cannot be read whole; `detail` says what is damaged,
// naming the table where it is known.
class DamagedWindowsDatabase : public std::runtime_error {
 public:
  explicit DamagedWindowsDatabase(const std::string& detail);
};

// The bounds of the reader's process: the files of a lab read well within them, a damaged file that
// would take the reader without end is refused at them.
inline constexpr std::size_t readerMemoryBytes = std::size_t{2048} << 20;
inline constexpr std::uint64_t readerQuietMilliseconds = 60000;

// Copies every table of `source` into `db`: the rows of a table replace those the database has,
// missing fields and tables are added. Then runs the schema upgrade once.
void copyTables(mdb::TableReader& source, dao::Database& db, const ConversionProgress& progress = {});

// Converts the Jet or ACE file `source` into the new database `target`, made from `templateFile`.
// The file is read by the program "jetreader" beside this one, in a process of its own held within
// the reader's bounds, so that a crash, a loop or a bound reached refuses the file as damaged. An
// existing target is refused; the source is only read; work files that conversions of processes no
// longer running left in the target's folder are removed first. A failure or a stop leaves no
// file under the target's name and throws (mdb::JetReadError for a file that is no Jet file,
// DamagedWindowsDatabase, ConversionStopped, or the error of the system or the database layer).
void convertJetDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& templateFile, const ConversionProgress& progress = {});

// The conversion in this process, as the reader's process runs it: `work` made from the template
// and every table copied into it. A fault of the file's reader takes the process down.
void convertJetDatabaseHere(const std::filesystem::path& source, const std::filesystem::path& work,
                            const std::filesystem::path& templateFile, const ConversionProgress& progress = {});

// The main of the reader's process: "jetreader SOURCE WORK TEMPLATE".
int jetReaderMain(int argc, char** argv);

// The file a conversion of this process works in beside `target`.
std::filesystem::path workFileOf(const std::filesystem::path& target);

// The process a conversion's file is named for: "~NAME.PID.KIND" (and its "-journal", "-wal" and
// "-shm"); 0 when `filename` is no such name.
long conversionFileOwner(const std::string& filename, const std::string& kind);

// Removes from `folder` the files that conversions of processes no longer running left: their
// work files ("converting") and their converted databases that never took a name ("windows").
void removeStaleWorkFiles(const std::filesystem::path& folder);

}  // namespace serialize
