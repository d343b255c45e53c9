#pragma once
// "Export": the export window. `Parameters` makes sure the institution and the instrument model
// of VAMAS exports are known, asks for the format and the regions, and runs the chosen export:
// a VAMAS file, a spreadsheet workbook or the text file "fakedata.txt".
#include <QLabel>
#include <string>

#include "interfaces/Spectrel.h"
#include "ui/Form.h"

namespace vornexport {

// The experiment name without its first ":" and with what a file name cannot hold replaced,
// followed by the extension: 'Run7:Pos2' gives 'Run7Pos2.vms'.
std::string proposedFileName(const std::string& experiment, const std::string& extension);

class frmExp final : public ui::Form {
 public:
  frmExp();

  // The whole export. Errors it does not handle (a cancelled file dialog among them) reach the
  // caller; the window closes itself after every other outcome but an empty file name.
  void Parameters(IEDoc* doc, const std::string& project, const std::string& experiment,
                  const std::string& description);

  // Where the file dialogs start: the project database's folder unless set.
  std::string ExportFolder;
  QLabel* Label1;

 private:
  enum class Outcome { Written, NothingWritten, Stay };

  void readInstrument();
  bool askInstrument();
  Outcome exportVamas(IEDoc* doc, const std::string& experiment, bool allRegions);
  Outcome exportExcel(IEDoc* doc, const std::string& experiment, bool allRegions);
  Outcome exportFakedata(IEDoc* doc);
  // The file chosen in the save dialog; empty after the empty-name message.
  std::string askFile(const std::string& filter, const std::string& proposed);

  std::string state_ = "exit";
  std::string institution_ = "Not set";
  std::string model_ = "Not set";
  bool allRegions_ = true;
};

}  // namespace vornexport
