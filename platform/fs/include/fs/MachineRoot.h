#pragma once
// The machine root holds what a Windows machine keeps in its registry and program
// folder: $TARNEX_ROOT, else ~/.local/share/tarnex. Each folder is created when asked for.
// A test process (TARNEX_TEST_BIN set) has no default: without TARNEX_ROOT it throws.
#include <filesystem>

namespace fs {

std::filesystem::path machineRoot();
std::filesystem::path programFolder();
std::filesystem::path dataFolder();

}  // namespace fs
