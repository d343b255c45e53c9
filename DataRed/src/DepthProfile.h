#pragma once
// Import of an old depth profile: the cycle files beside it and the regions it embeds, all in
// one document, each dataset marked with its cycle, etch time, colour and the profile's group.
#include <filesystem>

#include "ZuziviImport.h"

namespace spectrel::zuzivi_import {

void ImportDepthProfile(IDataReductionEngine* engine, const std::filesystem::path& path, com::ComPtr<IEDoc>& doc,
                        ErrorList& errors);

}  // namespace spectrel::zuzivi_import
