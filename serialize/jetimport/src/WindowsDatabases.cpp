/*
 * Turns a Jet file into a converted database under the same name when the database layer meets
 * one. The installed handler calls convertMadeOnWindows, which asks, has the file converted under
 * a temporary name beside it, and then swaps: the original gets its kept name as a second hard
 * link, and the converted file is renamed over the first. A process killed between those two steps
 * leaves both names on one file; the next open recognizes this and finishes the swap or starts
 * again.
 */
#include "jetimport/WindowsDatabases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "dao/ForeignDatabase.h"
#include "dao/JetError.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "mdb/JetFile.h"
#include "process/Worker.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace serialize {

namespace stdfs = std::filesystem;

// Only the last extension is split off: "Demo.v2.mdb" becomes "Demo.v2 (Windows).mdb".
stdfs::path keptOriginalName(const stdfs::path& database) {
  return database.parent_path() / (database.stem().string() + " (Windows)" + database.extension().string());
}

std::string conversionQuestion(const stdfs::path& database) {
  return "This database was made on Windows. Convert it for this system? The original is kept as " +
         keptOriginalName(database).filename().string() + ".";
}

namespace {

// Must stay one of the kinds removeStaleWorkFiles looks for, or leftovers would never be removed.
constexpr const char* convertedKind = "windows";

// Beside the database, so that the final rename stays within one file system; for example
// "~Demo.mdb.4711.windows".
stdfs::path convertedNameOf(const stdfs::path& database) {
  return database.parent_path() /
         ("~" + database.filename().string() + "." + std::to_string(::getpid()) + "." + convertedKind);
}

// Same device and inode means two hard links to one file. If either name is missing the answer is
// false, as in a first conversion.
bool sameFile(const stdfs::path& a, const stdfs::path& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool isConvertedDatabase(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string start(16, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  // The length 16 takes in the closing zero byte that the literal alone would drop; a file shorter
  // than that fails the read and is no database.
  return in && start == std::string("SQLite format 3\0", 16);
}

// The converted databases that conversions of processes no longer running left for `database`,
// newest first.
std::vector<stdfs::path> leftConversions(const stdfs::path& database) {
  const std::string prefix = "~" + database.filename().string() + ".";
  std::vector<std::pair<stdfs::file_time_type, stdfs::path>> found;
  std::error_code error;
  const stdfs::path folder = database.parent_path().empty() ? "." : database.parent_path();
  for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const long pid = conversionFileOwner(name, convertedKind);
    // Comparing with the rebuilt name rejects conversions of other databases, and also "-wal" and
    // the like, which conversionFileOwner accepts. A running process may still be about to do its
    // own swap.
    if (pid > 0 && name == prefix + std::to_string(pid) + "." + convertedKind && !process::processRuns(pid) &&
        isConvertedDatabase(it->path()))
      found.emplace_back(stdfs::last_write_time(it->path(), error), it->path());
  }
  // Pairs compare by time first, so the greatest is the newest.
  std::ranges::sort(found, std::greater{});
  std::vector<stdfs::path> files;
  for (auto& [time, file] : found) files.push_back(std::move(file));
  return files;
}

void tell(const stdfs::path& database, const std::string& text) {
  trace::printf("%s: %s", database.c_str(), text.c_str());
  ui::msgBox(database.string() + "\n\n" + text, ui::vbInformation);
}

// A conversion killed after the original got its kept name and before the converted database
// took the file's: both names hold the original. The swap is finished with the converted database
// it left, else the kept name is given up so that the conversion starts again. True when finished.
bool finishInterruptedSwap(const stdfs::path& database, const stdfs::path& kept) {
  for (const auto& left : leftConversions(database)) {
    std::error_code error;
    stdfs::rename(left, database, error);
    // A leftover that cannot be renamed is passed over for the next older one.
    if (error) continue;
    tell(database,
         "The conversion of this database made on Windows was interrupted; it has been finished now. The "
         "original is kept as " +
             kept.filename().string() + ".");
    return true;
  }
  // `database` is the same file, so no bytes are lost; left in place, the kept name would make the
  // new conversion fail as taken.
  stdfs::remove(kept);
  tell(database, "The conversion of this database made on Windows was interrupted; it starts again.");
  return false;
}

}  // namespace

bool convertMadeOnWindows(const stdfs::path& database, const ConversionProgress& progress) {
  if (!mdb::hasJetSignature(database)) return true;
  const stdfs::path kept = keptOriginalName(database);
  // Comes before convertJetDatabase, whose removeStaleWorkFiles would delete the very leftover
  // needed here. The question is not asked again, since the swap had begun.
  if (sameFile(database, kept)) {
    if (finishInterruptedSwap(database, kept)) {
      removeStaleWorkFiles(database.parent_path());
      return true;
    }
  } else if (ui::msgBox(database.string() + "\n\n" + conversionQuestion(database), ui::vbYesNo | ui::vbQuestion) !=
             ui::vbYes) {
    return false;
  }
  const stdfs::path converted = convertedNameOf(database);
  std::error_code ignored;
  bool keptLinked = false;
  try {
    // Checked ahead of the conversion, as the link below would refuse a taken name only after all
    // the work.
    if (stdfs::exists(kept)) throw std::runtime_error("The name " + kept.filename().string() + " is taken.");
    convertJetDatabase(database, converted, fs::findCaseInsensitive(fs::programFolder() / "VornTemplate.mdb"),
                       progress);
    // The original's bytes keep a name of their own before the converted file takes its place.
    if (::link(database.c_str(), kept.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "Cannot keep the original as " + kept.string());
    // Set only for a link made by this run, so the handler below does not remove another file that
    // had the kept name.
    keptLinked = true;
    // The rename replaces the name in one step; the original's bytes live on under the kept name.
    stdfs::rename(converted, database);
  } catch (const std::exception& e) {
    stdfs::remove(converted, ignored);
    if (keptLinked) stdfs::remove(kept, ignored);
    // Another program may have converted it meanwhile.
    if (!mdb::hasJetSignature(database) && stdfs::exists(kept, ignored)) return true;
    trace::printf("conversion of %s: %s", database.c_str(), e.what());
    // This message is a full sentence for the user already; other reasons need the introduction.
    if (dynamic_cast<const DamagedWindowsDatabase*>(&e))
      ui::msgBox(database.string() + "\n\n" + e.what(), ui::vbExclamation);
    else
      ui::msgBox("The database " + database.string() + " was not converted: " + e.what(), ui::vbExclamation);
    return false;
  }
  return true;
}

void installWindowsDatabaseConversion(std::function<ConversionProgress()> progressOfEach) {
  dao::setForeignDatabaseHandler([progressOfEach](const std::string& path) {
    // Returning without a throw leaves a file that is not Jet to the database layer.
    if (!mdb::hasJetSignature(path)) return;
    // The progress is a temporary of this call, so its window lasts until convertMadeOnWindows
    // returns; without a maker an empty function is passed, which means go on.
    if (!convertMadeOnWindows(path, progressOfEach ? progressOfEach() : ConversionProgress{}))
      dao::throwJetError(dao::jetUnrecognizedFormat, {path});
  });
}

}  // namespace serialize
