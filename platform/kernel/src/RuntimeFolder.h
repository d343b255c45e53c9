#pragma once
// The folder inside the machine root where the kernel keeps what processes share:
// named objects, mailslots and service states. Only its owner may enter it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/WinTypes.h"

namespace kernel::detail {

// The folder, made on first use with mode 0700; empty with `error` set when it
// exists but belongs to someone else or others may enter it.
std::optional<std::filesystem::path> runtimeFolder(DWORD& error);

// File name of a shared object: its kind and a digest of its name.
std::string runtimeFileName(std::string_view kind, std::string_view name);

}  // namespace kernel::detail
