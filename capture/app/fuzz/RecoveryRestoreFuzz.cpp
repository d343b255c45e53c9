// A hostile "vorn.save" offered at start-up and restored into a project holding one spectrum of
// 40 points; "$PROJECT" in the input stands for the project's path. The operator answers Yes.
// Restored, the file is erased and the record's Data holds the file's counts; otherwise the
// failure is reported, the record is unchanged and the file is kept aside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "SaveFileRecovery.h"
#include "com/Com.h"
#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "fs/MachineRoot.h"
#include "interfaces/Spectrel.h"
#include "schema/ProgramDatabases.h"
#include "serializetesting/TestWorkgroup.h"
#include "testing/TempMachineRoot.h"
#include "viewer/RecoveryFile.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kQuestion = "Would you like to attempt a recovery of this data to its intended project?";
constexpr const char* kRestored = "The save file was restored successfully!";
constexpr const char* kFailure = "An error occured trying to save the Vorn save file to its intended project.";
constexpr long kPoints = 40;

// The starting database, built once per process. root is declared first because members are
// initialised in that order: pristine and project ask for the data folder while they are being
// initialised, and the constructor body then uses both the folder and the paths.
struct Installation {
  Installation() {
    if (FAILED(com::registerServerLibrary(SPECTREL_LIBRARY))) std::abort();
    serialize::installProgramDatabases(TARNEX_DATABASES);
    if (!serialize::test::installTestWorkgroup("operator", "s3cret")) std::abort();
    stdfs::copy_file(fs::programFolder() / "VornTemplate.mdb", pristine);
    auto db = dao::DBEngine::instance().OpenDatabase(pristine.string());
    auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
    rows->AddNew();
    (*rows)["name"] = com::Variant("C1s");
    (*rows)["npts"] = com::Variant(LONG{kPoints});
    // Read before Update, while the new row is the one being edited; once saved, a DAO recordset
    // goes back to the record that was current before AddNew.
    id = (*rows)["ID"].Value().toLong();
    rows->Update();
    db->Close();
  }

  ::testing::TempMachineRoot root;
  stdfs::path pristine = fs::dataFolder() / "pristine.mdb";
  stdfs::path project = fs::dataFolder() / "project.mdb";
  long id = 0;
};

// Takes the value before MoveNext leaves the row. A second row aborts, since a restore must fill
// the existing record and not add one.
com::Variant storedData(const stdfs::path& project) {
  auto db = dao::DBEngine::instance().OpenDatabase(project.string());
  auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
  const com::Variant data = (*rows)["Data"].Value();
  rows->MoveNext();
  if (!rows->Eof()) std::abort();
  db->Close();
  return data;
}

// Has the reduction engine decode the stored string into 32-bit counts. Data of another type, Null
// included, aborts, so this is called only after a reported success.
std::vector<LONG> unpacked(const com::Variant& data) {
  if (data.type() != VT_BSTR) std::abort();
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  SAFEARRAY* values = nullptr;
  COM_CHECK(engine->DAOToArray(data.bstrVal, VT_I4, &values));
  const com::SafeArray array(values);
  std::vector<LONG> counts;
  // Indexes run from the array's own lower bound, which need not be 0: with bounds 1 to 40, i = 0
  // reads element 1.
  for (LONG i = 0; i < array.count(); ++i) counts.push_back(array.at<LONG>(array.lbound() + i));
  return counts;
}

// Matches by prefix, so the save file and its ".unrestored" copy both go; a copy left by an
// earlier input would satisfy the last check for this one.
void removeKeptFiles() {
  const stdfs::path file = viewer::recoveryFilePath();
  for (const auto& entry : stdfs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(file.filename().string())) stdfs::remove(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Installation installation;
  std::string text(reinterpret_cast<const char*>(data), size);
  // The marker's 8 characters become the path and the search starts again at the front, so the
  // loop ends only if the path itself lacks the marker.
  for (std::size_t at; (at = text.find("$PROJECT")) != std::string::npos;)
    text.replace(at, 8, installation.project.string());
  // A fresh copy undoes what the previous input stored; the failure branch relies on Data being
  // Null beforehand.
  stdfs::copy_file(installation.pristine, installation.project, stdfs::copy_options::overwrite_existing);
  removeKeptFiles();
  const stdfs::path file = viewer::recoveryFilePath();
  // The unnamed stream is closed at the end of this statement, so the text is written out before
  // recovery opens the file.
  std::ofstream(file, std::ios::binary) << text;

  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(kQuestion, ui::vbYes);
  try {
    vorncap::RecoverSaveFile(vorncore::programDatabases());
  } catch (...) { std::abort(); }
  const auto& shown = dialogs.transcript();
  if (shown.size() != 2) std::abort();
  const com::Variant stored = storedData(installation.project);
  if (shown[1].find(kRestored) != std::string::npos) {
    // Parsed from the text in memory, as a successful restore has already erased the file.
    const auto recovery = viewer::readRecovery(text);
    if (stdfs::exists(file) || recovery.id != installation.id || recovery.counts.size() != kPoints) std::abort();
    if (unpacked(stored) != std::vector<LONG>(recovery.counts.begin(), recovery.counts.end())) std::abort();
  } else {
    if (shown[1].find(kFailure) == std::string::npos || !stored.isNull()) std::abort();
    if (stdfs::exists(file) || !stdfs::exists(stdfs::path(file) += ".unrestored")) std::abort();
  }
  return 0;
}
