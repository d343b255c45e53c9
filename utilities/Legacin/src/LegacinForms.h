#pragma once
// The windows of the import utility, starting in a folder.
#include <filesystem>

#include "ui/FormList.h"

namespace legacin {

ui::FormList legacinForms(const std::filesystem::path& startFolder);

}  // namespace legacin
