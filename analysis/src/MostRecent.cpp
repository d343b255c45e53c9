/*
 * Searches the most-recent records for a project, comparing files rather than spellings where the
 * listed file exists.
 */
#include "MostRecent.h"

#include <filesystem>
#include <system_error>

#include "dao/Field.h"
#include "ui/DialogService.h"

namespace analysis {
namespace {

bool sameProject(const std::string& listed, const std::string& path) {
  std::error_code error;
  // equivalent() needs an existing file, so a vanished one is compared by its text.
  if (!std::filesystem::exists(listed, error)) return listed == path;
  return std::filesystem::equivalent(listed, path, error);
}

}  // namespace

bool ProjectInMostRecent(dao::Recordset& recent, const std::string& path) {
  bool found = false;
  try {
    for (; !found && !recent.Eof(); recent.MoveNext())
      found = sameProject(recent.Fields("ProjectName")->Value().toString(), path);
    // Bof and Eof together mean an empty recordset, on which MoveFirst would raise an error.
    if (!(recent.Bof() && recent.Eof())) recent.MoveFirst();
  } catch (const std::exception& error) {
    ui::msgBox(error.what(), ui::vbExclamation, "ProjectInMostRecent()");
    return false;
  }
  return found;
}

}  // namespace analysis
