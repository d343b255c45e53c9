// Where the table comes from: the program database beside the viewer control, the user's
// remembered file, or the dialog "Locate Scofield Table".
#include "xsectacore/ScofLookup.h"
#include "xsectacore/ScofileSearch.h"
#include "com/ComError.h"
#include "registry/Key.h"
#include "trace/Trace.h"

namespace {

constexpr char kSettingsKey[] = "Software\\Corvane\\Xsecta";
constexpr char kMdbPath[] = "Mdb path";
constexpr char kHidePrompt[] = "Hide prompt";
constexpr char kProgramMdb[] = "/programdb.mdb";
constexpr char kErrorCaption[] = "Error loading table";

// A missing key and a missing value both come back as empty text, which FindViewerFolder takes as
// not registered.
std::string readKeyValue(HKEY root, const std::string& path) {
  auto key = registry::Key::open(root, path);
  auto value = key ? key->readString("") : std::nullopt;
  return value.value_or("");
}

struct Settings {
  std::string mdbPath;
  bool hidePrompt = false;

  static Settings read() {
    Settings settings;
    if (auto key = registry::Key::open(HKEY_CURRENT_USER, kSettingsKey)) {
      settings.mdbPath = key->readString(kMdbPath).value_or("");
      settings.hidePrompt = key->readDword(kHidePrompt).value_or(0) != 0;
    }
    return settings;
  }

  // Failed writes change nothing else.
  template <class Write>
  static void write(const char* name, Write write) {
    try {
      write(registry::Key::create(HKEY_CURRENT_USER, kSettingsKey));
    } catch (const std::exception& e) { trace::printf("Xsecta: cannot write \"%s\": %s", name, e.what()); }
  }
  static void writeHidePrompt(bool hide) {
    write(kHidePrompt, [hide](registry::Key key) { key.writeDword(kHidePrompt, hide ? 1 : 0); });
  }
  static void writeMdbPath(const std::string& path) {
    write(kMdbPath, [&path](registry::Key key) { key.writeString(kMdbPath, path); });
  }
};

}  // namespace

// Follows the registration from ProgID to class id to library path, then cuts the path at its last
// slash: "/opt/app/bin/view.so" gives "/opt/app/bin".
std::string FindViewerFolder() {
  std::string clsid = readKeyValue(HKEY_CLASSES_ROOT, "VornViewer.ViewCtl\\Clsid");
  if (clsid.empty()) return {};
  std::string library = readKeyValue(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32");
  auto slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  return library.substr(0, slash);
}

// Gives the folder that holds the database, not the file, so a caller has to append the file name.
// The viewer's own folder is tried before its parent: "/opt/app/bin", then "/opt/app".
std::string TScofLookup::FindProgramMdbPath() const {
  std::string folder = FindViewerFolder();
  if (folder.empty()) return {};
  if (FileExists(folder + kProgramMdb)) return folder;
  auto slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string parent = folder.substr(0, slash);
    if (FileExists(parent + kProgramMdb)) return parent;
  }
  return {};
}

// Returns true once a file has been loaded, and false when the user cancels and the built-in table
// is in place.
bool TScofLookup::UISearchAndLoad() {
  Settings settings = Settings::read();
  bool silentLoadFailed = false;
  // The dialog is skipped only if a path is remembered and the user asked to hide the prompt. A
  // failure of this load brings the dialog up after all.
  if (!settings.mdbPath.empty() && settings.hidePrompt) {
    try {
      LoadFromFile(settings.mdbPath);
      return true;
    } catch (const com::ComError&) { silentLoadFailed = true; }
  }
  auto dialog = makeScofileSearchDialog();
  // A remembered path that has just failed is not offered again; the program database is suggested
  // instead.
  dialog->setFileName(!settings.mdbPath.empty() && !silentLoadFailed ? settings.mdbPath
                                                                     : FindProgramMdbPath() + kProgramMdb);
  for (;;) {
    ui::showModal(dialog->modal());
    // Stored at each closing of the dialog, on Cancel too, and before it is known whether the file
    // loads.
    Settings::writeHidePrompt(dialog->hideNextTime());
    if (!dialog->loadChosen()) {
      // A failed attempt earlier in this call may have emptied the table, so the defaults are
      // loaded anew.
      LoadDefaults();
      return false;
    }
    std::string path = dialog->fileName();
    if (!FileExists(path)) {
      ui::msgBox("File " + path + " doesn't exist", ui::vbOKOnly | ui::vbCritical, kErrorCaption);
      continue;
    }
    try {
      LoadFromFile(path);
    } catch (const com::ComError& e) {
      ui::msgBox(e.description(), ui::vbOKOnly | ui::vbCritical, kErrorCaption);
      continue;
    }
    // Reached only after a successful load, so a path that failed never replaces the remembered
    // one.
    Settings::writeMdbPath(path);
    return true;
  }
}
