#pragma once
// The File menu's commands on project databases: open one, open a recent one, create one from
// the template, and record a compaction or backup request that the start-up program carries out
// after this program has ended.
#include "MenuCommands.h"

namespace vorncap {

class ProjectDatabaseCommands {
 public:
  explicit ProjectDatabaseCommands(MenuParts parts) : parts_(parts) {}

  void FMOpen();
  // The recent-database entry whose identifier is `id`.
  void openRecent(long id);
  void mnuNewDb();
  void mnuCompact();
  void mnuBackup();

 private:
  // Says so and answers true while the position table window is open.
  bool positionTableOpen(const char* message) const;
  // The working copies go with the database: a changed Normal or Last Run copy is offered first.
  bool changedCopiesOffered();
  // The close-the-database question, then the shut-down question: true after OK and Yes.
  bool confirmShutDown(const char* purpose) const;
  void closeWorkingCopies();
  void deleteObsoleteRows();
  // The recent list, the Recipe view and the tree rebuilt, the tree's first node selected when
  // `selectFirst`.
  void showProject(bool selectFirst);

  MenuParts parts_;
};

}  // namespace vorncap
