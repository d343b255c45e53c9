/*
 * Holds the menu and toolbar of the main window as two constant tables and applies them to a set
 * of bands. The first table names the bands, the second the tools in them, and a tool can open a
 * popup band by naming it. Tool names are the link to the commands: a click is looked up by name
 * in MenuCommands, so a tool renamed here needs the same change there.
 */
#include "MenuLayout.h"

namespace vorncap {
namespace {

// Name, caption and kind. The two docked bands are the bars themselves; the five popups open from
// tools that name them in their last field.
constexpr ui::BandLayout kBands[] = {
    {"MenuBar", "Menu", ui::BandType::Docked},        {"ToolMain", "Tools", ui::BandType::Docked},
    {"FMPopup", "File Menu", ui::BandType::Popup},    {"ViewPopup", "ViewMenu", ui::BandType::Popup},
    {"NewPopup", "New Choices", ui::BandType::Popup}, {"SettingItems", "Settings", ui::BandType::Popup},
    {"MmHelp", "Help", ui::BandType::Popup},
};

// The fields are band, name, caption, tooltip and the popup to open. MMFile, for example, sits in
// MenuBar and opens FMPopup. In a caption, & marks the access key. A name may stand in more than
// one band, as GetRemote and MMExit do: both places run one command, and setToolChecked marks them
// together. The tool "new" has no entry in the command table, as it only opens NewPopup.
constexpr ui::ToolLayout kTools[] = {
    {"MenuBar", "MMFile", "&File", "File Menu", "FMPopup"},
    {"MenuBar", "mnuView", "&View", "View", "ViewPopup"},
    {"MenuBar", "mnuSettings", "Settings", "Controls certian system behaviors", "SettingItems"},
    {"MenuBar", "mnuHelp", "&Help", "", "MmHelp"},
    {"MenuBar", "MMExit", "E&xit", "Exit this application", ""},
    {"FMPopup", "new", "&New", "New", "NewPopup"},
    {"FMPopup", "FMOpen", "&Open", "Open an Vorn database", ""},
    {"FMPopup", "mnuExport", "Export", "Open Export dialog", ""},
    {"FMPopup", "save", "&Save Recipe", "Save", ""},
    {"FMPopup", "saveas", "Save &As - Recipe", "Save As", ""},
    {"FMPopup", "GetRemote", "Get Categories/Recipies", "", ""},
    {"FMPopup", "mnuCompact", "Compact &Database", "Compact and repair the database.", ""},
    {"FMPopup", "mnuBackup", "Backup", "Back up the current database", ""},
    {"FMPopup", "mnuprint", "Print Recipe", "Print", ""},
    {"FMPopup", "MMExit", "E&xit", "Exit this application", ""},
    {"ViewPopup", "mnuBigDisp", "Big Status Display", "Show a Big display of count rate etc.", ""},
    {"ViewPopup", "mnuSViewer", "Data Reduction", "Goto Scan Viewer", ""},
    {"ViewPopup", "mnuVornCntPnl", "Vorn Control Pnl", "Use for quick capture of spectra.", ""},
    {"ViewPopup", "mnuMotionPnl", "Motion Control Pnl", "", ""},
    {"ToolMain", "new", "&New", "New", "NewPopup"},
    {"ToolMain", "close", "&Close", "Close ", ""},
    {"ToolMain", "GetRemote", "Get Categories/Recipies", "", ""},
    {"ToolMain", "toolsave", "&Save", "Save the currently displayed recipe.", ""},
    {"NewPopup", "Newrecipe", "New Recipe", "Create a new Recipe", ""},
    {"NewPopup", "mnuNewDb", "New DataBase/Protocal", "Create a new database.", ""},
    {"SettingItems", "mnuRegister", "Set System Registry Defaults",
     "Set missing registry entries to their default values.", ""},
    {"SettingItems", "mnuPref", "Capture &Settings", "Change the capture options.", ""},
    {"SettingItems", "mnuScofield", "Edit Scofield Table", "Edit the scofield table.", ""},
    {"SettingItems", "mnuSetup", "Set up Vorn", "", ""},
    {"SettingItems", "mnuSignature", "Create a new Signature file", "Create new signature file.", ""},
    {"MmHelp", "MnuRevNbr", "&About Vorn Capture", "Information about the Program Rev Number", ""},
    {"", "mnuScanList", "Scan List", "Show the results of scans taken this session.", ""},
    {"", "mnuAQuick", "A Quick", "Load the Aquick template", ""},
    {"", "printsetup", "Print Setup...", "Print Setup", ""},
};

}  // namespace

// Bands and tools are handed over together, because the tools refer to bands by name. The window
// calls this once, while it creates its controls.
void BuildMenuLayout(ui::ToolBands& bands) { ui::layOut(bands, kBands, kTools); }

}  // namespace vorncap
