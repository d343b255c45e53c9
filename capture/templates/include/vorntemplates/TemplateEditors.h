#pragma once
// The ten template editors, made by their window names when the script grid opens one.
#include <functional>
#include <memory>
#include <string>

namespace dao {
class Database;
}

namespace vorntemplates {

// What the editors take from the program.
struct EditorServices {
  // The open project database, whose templates the editors list.
  std::function<std::shared_ptr<dao::Database>()> CurrentProjectDb;
  // Seconds of a number or a time text; `error` and `message` tell an unreadable text.
  std::function<double(std::string& time, bool& error, std::string& message)> Time_Sec_Convert;
};

// Declares the ten windows ("HiresDlg", …, "frmDepthProfile") to the forms registry.
void defineTemplateEditors(const EditorServices& services);

}  // namespace vorntemplates
