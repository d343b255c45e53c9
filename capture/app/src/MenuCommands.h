#pragma once
// The tool dispatcher of the main window's bar: a click runs the command of the tool's name,
// compared without regard to case, under one error trap that shows what failed.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vorncore/DocumentControlPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/ProjectLoader.h"
#include "vorncore/ViewerControlPort.h"
#include "vornscript/VornScript.h"

namespace vorncap {

class MoldedMain;

struct MenuParts {
  MoldedMain& window;
  vorncore::ProgramDatabases& databases;
  vorncore::ProjectLoader& loader;
  vorncore::DocumentControlPort& documents;
  vorncore::ViewerControlPort& viewer;
  vornscript::VornScript& script;
};

// The text of the common error trap for a failure.
std::string CommandErrorText(const std::exception& error);

// Says so and answers true while a run is in progress: the commands that close the document or
// replace the project database wait for its end.
bool RefusedDuringRun(const MoldedMain& window);

class ProjectDatabaseCommands;
class RecipeCommands;

class MenuCommands {
 public:
  explicit MenuCommands(MenuParts parts);
  ~MenuCommands();

  // `id` is the tool's identifier (the recent-database entries carry their row's). A name that
  // no command has does nothing.
  void ActiveBar1_Click(const std::string& tool, long id);

  // Where the analysis program is found: the folder of this program's own file.
  std::filesystem::path programsFolder;

 private:
  struct Command {
    const char* name;
    std::function<void(long id)> run;
  };

  void exportDocument();
  void writeFakedata();
  void showSignature();
  void setUpInstrument();
  void writeConfigurationDefaults();
  void toggleScanList();
  void startAnalysis();
  void toggleControlPanel();
  void about();
  // Re-initialises the controller unless an accumulation runs.
  void reinitialiseController();
  // Opens the panel, or hides and unloads it, and sets its tool's check to match.
  void togglePanel(const char* form, const char* tool, const std::function<void()>& open);

  MenuParts parts_;
  std::unique_ptr<ProjectDatabaseCommands> databaseCommands_;
  std::unique_ptr<RecipeCommands> recipeCommands_;
  std::vector<Command> commands_;
};

}  // namespace vorncap
