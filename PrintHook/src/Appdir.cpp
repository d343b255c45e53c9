/*
 * Works out which folder holds the settings files and builds the paths in it. SettingsDirectory
 * tries three sources in turn: the folder recorded in the registry, the parent of the folder
 * holding the viewer's registered library, and the machine root. The registry readers report a
 * failure as an empty string, and that is what moves the search to the next source. The two
 * functions at the end also try to create the folder before returning a path.
 */
#include "layoutor/Appdir.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "fs/MachineRoot.h"
#include "registry/Registry.h"

namespace layoutor {
namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kPrintHookDirectory = "PrintHookDirectory";
constexpr DWORD kFirstBuffer = 520;
constexpr DWORD kBufferLimit = 102400;

class OpenedKey {
 public:
  OpenedKey(HKEY parent, const std::string& path, REGSAM access) {
    // A failed open leaves a null key, so callers test get() before use and the destructor closes
    // nothing.
    if (RegOpenKeyEx(parent, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenedKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string textOf(const std::vector<char>& buffer, DWORD size) {
  std::string text(buffer.data(), size);
  // The registry's size counts the terminating null when one was stored, so the text is cut at the
  // first null.
  if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return text;
}

// The key's text value in a buffer of `size` bytes; empty on any failure.
std::string readDefault(HKEY parent, const std::string& path, DWORD size) {
  OpenedKey key(parent, path, KEY_QUERY_VALUE);
  if (!key.get()) return {};
  std::vector<char> buffer(size);
  // The buffer is not enlarged here: a value longer than `size` fails and reads as empty.
  if (RegQueryValueEx(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  return textOf(buffer, size);
}

std::string writeProgramFolder() {
  OpenedKey key(HKEY_LOCAL_MACHINE, kConfigurationKey, KEY_SET_VALUE);
  if (!key.get()) return {};
  const std::string folder = fs::programFolder().string() + "/";
  // The length of a REG_SZ value includes its terminating null, hence the + 1.
  if (RegSetValueEx(key.get(), kPrintHookDirectory, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                    static_cast<DWORD>(folder.size() + 1)) != ERROR_SUCCESS)
    return {};
  return folder;
}

void dropTrailingSeparator(std::string& folder) {
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
}

std::string madeFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace

std::string ReadPrintHookDirectory() {
  OpenedKey key(HKEY_LOCAL_MACHINE, kConfigurationKey, KEY_READ);
  if (!key.get()) return {};
  std::vector<char> buffer(kFirstBuffer);
  for (;;) {
    // The call overwrites `size`, so each pass starts again from the buffer's full length.
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG result = RegQueryValueEx(key.get(), kPrintHookDirectory, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) return textOf(buffer, size);
    // The first read on a machine without the value stores the program folder and returns it, or
    // returns empty when the key cannot be written.
    if (result == ERROR_FILE_NOT_FOUND) return writeProgramFolder();
    // After ERROR_MORE_DATA `size` holds the bytes needed, so the next pass has room for the whole
    // value.
    if (result != ERROR_MORE_DATA || size + 1 > kBufferLimit) return {};
    buffer.resize(size + 1);
  }
}

std::string ViewerServerDirectory() {
  const std::string clsid = readDefault(HKEY_CLASSES_ROOT, "VornViewer.ViewCtl\\Clsid", 64);
  if (clsid.empty()) return {};
  const std::string library = readDefault(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", 1024);
  const auto separator = library.rfind('/');
  if (separator == std::string::npos) return {};
  // "/opt/a/bin/x.so" gives "/opt/a/bin", and "/x.so" gives "/".
  return separator == 0 ? "/" : library.substr(0, separator);
}

std::string SettingsDirectory() {
  std::string folder = ReadPrintHookDirectory();
  dropTrailingSeparator(folder);
  if (!folder.empty()) return folder;
  folder = ViewerServerDirectory();
  dropTrailingSeparator(folder);
  // Goes one level up: "/opt/a/bin" gives "/opt/a", while "/bin" becomes empty and falls through
  // to the machine root.
  if (const auto separator = folder.rfind('/'); separator != std::string::npos) folder.resize(separator);
  if (!folder.empty()) return folder;
  return fs::machineRoot().string();
}

std::string PrintHookIniPath() { return madeFolder(SettingsDirectory()) + "/" + kPrintHookIniName; }

std::string ChartSettingsDirectory() { return madeFolder(SettingsDirectory() + "/Corvane/Plotwise"); }

}  // namespace layoutor
