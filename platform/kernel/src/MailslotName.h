#pragma once
// Where a mailslot lives in the runtime folder: a datagram socket that its reader
// binds and a lock file that the reader holds (and that tells writers the largest
// message the reader takes).
#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>

namespace kernel::detail {

// "\\.\mailslot\name" gives "name" in lower case; none for other paths.
std::optional<std::string> mailslotName(std::string_view path);

std::string mailslotSocketFile(const std::string& name);
std::string mailslotLockFile(const std::string& name);

// The socket's address, reached through the open folder `folder` so that its
// length does not depend on where the machine root lies.
sockaddr_un mailslotAddress(int folder, const std::string& name);

}  // namespace kernel::detail
