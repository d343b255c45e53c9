/*
 * Turns a mailslot path into a lower-case name, and the name into the file names and socket
 * address on which reader and writer must agree.
 */
#include "MailslotName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "RuntimeFolder.h"

namespace kernel::detail {

std::optional<std::string> mailslotName(std::string_view path) {
  constexpr std::string_view prefix = "\\\\.\\mailslot\\";
  // The prefix alone is 13 characters and names nothing, so the shortest path accepted has 14.
  if (path.size() <= prefix.size()) return std::nullopt;
  std::string name(path);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return name.substr(prefix.size());
}

std::string mailslotSocketFile(const std::string& name) { return runtimeFileName("mailslot", name) + ".sock"; }

std::string mailslotLockFile(const std::string& name) { return runtimeFileName("mailslot", name) + ".lock"; }

sockaddr_un mailslotAddress(int folder, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path leads through this process's descriptor table, so `folder` must still be open when
  // the address is used.
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder,
                mailslotSocketFile(name).c_str());
  return address;
}

}  // namespace kernel::detail
