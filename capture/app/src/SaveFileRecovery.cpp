/*
 * Offers to put the counts left in a save file back into the spectrum record they belong to.
 * RecoverSaveFile() asks first, then readFile() parses and checks the file and restore() writes
 * the counts into the project database. The file is deleted after a refusal or a success, and
 * after a failure it is renamed so that the data is kept. Problems are thrown as exceptions by the
 * helpers and turned into one message at the end.
 */
#include "SaveFileRecovery.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "com/Com.h"
#include "com/ComError.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "interfaces/Spectrel.h"
#include "ui/DialogService.h"
#include "viewer/RecoveryFile.h"

namespace vorncap {
namespace {

constexpr const char* kQuestion =
    "An Vorn save file has been detected on your system.  This save file is normally erased after data has been "
    "successfully saved to your project.  It could be that your system was interrupted during a scan.  In which case "
    "the save file holds the data that was being scanned at the time of the interruption.  Would you like to attempt "
    "a recovery of this data to its intended project?";
constexpr const char* kFailure =
    "An error occured trying to save the Vorn save file to its intended project.  It could be that the save file "
    "became corrupt during the interruption that caused it's creation.  In any case, this data can not be "
    "automatically recovered.";

viewer::Recovery readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto recovery = viewer::readRecovery(text.str());
  const auto points = static_cast<long>(recovery.counts.size());
  // A file that could not be read yields too few points and is refused here as well. One point is
  // refused, two are accepted.
  if (points < 2 || points > kMaxRecoveredPoints)
    throw com::vbError(10506, "Save File Recovery", "The save file holds " + std::to_string(points) + " points.");
  return recovery;
}

com::Variant packed(const std::vector<std::int32_t>& counts) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  // Detach gives up ownership of the array, which passes to the variant.
  com::Variant values =
      com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(counts.begin(), counts.end())).Detach());
  com::Bstr text;
  COM_CHECK(engine->ArrayToDAO(&values, text.out()));
  return com::Variant(text);
}

// The recovered counts replace the record's Data; the record must have as many points.
void restore(vorncore::ProgramDatabases& databases, const viewer::Recovery& recovery) {
  // Changes the working directory of the whole process, and it stays changed after the recovery.
  std::filesystem::current_path(fs::programFolder());
  auto db = vorncore::EnsureSecuredWorkspace(databases).OpenDatabase(recovery.databasePath);
  // Opened and closed at once: a database without this table fails here, before any record is
  // touched.
  db->OpenRecordset("tbldbdesc")->Close();
  auto query = db->CreateQueryDef("", "PARAMETERS pid Long; SELECT * FROM RawDataSets WHERE ID = pid");
  query->Parameters("pid")->Value(com::Variant(LONG{recovery.id}));
  auto record = query->OpenRecordset(dao::dbOpenDynaset);
  if (record->Eof()) throw com::vbError(10506, "Save File Recovery", "Could not find source record.");
  const long npts = (*record)["npts"].Value().toLong();
  // Checked before Edit, so 1000 counts for a spectrum of 1024 points leave the record unchanged.
  if (npts != static_cast<long>(recovery.counts.size()))
    throw com::vbError(10506, "Save File Recovery",
                       "The save file holds " + std::to_string(recovery.counts.size()) +
                           " points; the spectrum it names has " + std::to_string(npts) + ".");
  record->Edit();
  (*record)["Data"] = packed(recovery.counts);
  record->Update();
  record->Close();
  db->Close();
}

std::string reasonOf(const std::exception& error) {
  // The pointer form of dynamic_cast gives null for other exceptions, which then fall through to
  // what().
  if (auto* com = dynamic_cast<const com::ComError*>(&error)) return com->description();
  return error.what();
}

// The file under a name of its own beside it, where no later start asks about it again.
std::filesystem::path keepAside(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += ".unrestored";
  // Each round starts again from the original name, so suffixes do not pile up: ".unrestored",
  // then ".unrestored2", ".unrestored3" and so on until a name is free.
  for (int n = 2; std::filesystem::exists(kept); ++n) (kept = file) += ".unrestored" + std::to_string(n);
  std::filesystem::rename(file, kept);
  return kept;
}

}  // namespace

void RecoverSaveFile(vorncore::ProgramDatabases& databases) {
  const auto file = viewer::recoveryFilePath();
  if (!std::filesystem::exists(file)) return;
  if (ui::msgBox(kQuestion, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) {
    ui::msgBox("The save file is being erased.");
    viewer::deleteRecoveryFile();
    return;
  }
  try {
    restore(databases, readFile(file));
  } catch (const std::exception& error) {
    std::string text = std::string(kFailure) + "\r\n\r\n" + reasonOf(error);
    try {
      // If the renaming fails too, the sentence about the kept file is left out and the operator
      // still sees the original reason.
      text += "\r\n\r\nThe save file is kept as '" + keepAside(file).string() + "'.";
    } catch (const std::exception&) {}
    ui::msgBox(text);
    return;
  }
  ui::msgBox("The save file was restored successfully!");
  // Deleted only after restore() has returned without an exception, since until then the file may
  // be the only copy of the counts.
  viewer::deleteRecoveryFile();
}

}  // namespace vorncap
