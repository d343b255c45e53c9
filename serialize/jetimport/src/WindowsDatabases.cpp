#include "jetimport/WindowsDatabases.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "dao/ForeignDatabase.h"
#include "dao/JetError.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "mdb/JetFile.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace serialize {

namespace stdfs = std::filesystem;

stdfs::path keptOriginalName(const stdfs::path& database) {
  return database.parent_path() / (database.stem().string() + " (Windows)" + database.extension().string());
}

std::string conversionQuestion(const stdfs::path& database) {
  return "This database was made on Windows. Convert it for this system? The original is kept as " +
         keptOriginalName(database).filename().string() + ".";
}

bool convertMadeOnWindows(const stdfs::path& database, const ConversionProgress& progress) {
  if (!mdb::hasJetSignature(database)) return true;
  if (ui::msgBox(database.string() + "\n\n" + conversionQuestion(database), ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
    return false;
  const stdfs::path kept = keptOriginalName(database);
  const stdfs::path converted =
      database.parent_path() / ("~" + database.filename().string() + "." + std::to_string(::getpid()) + ".windows");
  std::error_code ignored;
  bool keptLinked = false;
  try {
    if (stdfs::exists(kept)) throw std::runtime_error("The name " + kept.filename().string() + " is taken.");
    convertJetDatabase(database, converted, fs::findCaseInsensitive(fs::programFolder() / "VornTemplate.mdb"),
                       progress);
    // The original's bytes keep a name of their own before the converted file takes its place.
    if (::link(database.c_str(), kept.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "Cannot keep the original as " + kept.string());
    keptLinked = true;
    stdfs::rename(converted, database);
  } catch (const std::exception& e) {
    stdfs::remove(converted, ignored);
    if (keptLinked) stdfs::remove(kept, ignored);
    // Another program may have converted it meanwhile.
    if (!mdb::hasJetSignature(database) && stdfs::exists(kept, ignored)) return true;
    trace::printf("conversion of %s: %s", database.c_str(), e.what());
    ui::msgBox("The database " + database.string() + " was not converted: " + e.what(), ui::vbExclamation);
    return false;
  }
  return true;
}

void installWindowsDatabaseConversion(std::function<ConversionProgress()> progressOfEach) {
  dao::setForeignDatabaseHandler([progressOfEach](const std::string& path) {
    if (!mdb::hasJetSignature(path)) return;
    if (!convertMadeOnWindows(path, progressOfEach ? progressOfEach() : ConversionProgress{}))
      dao::throwJetError(dao::jetUnrecognizedFormat, {path});
  });
}

}  // namespace serialize
