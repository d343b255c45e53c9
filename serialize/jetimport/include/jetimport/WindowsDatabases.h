#pragma once
// Project databases of Windows workstations where the programs open a database: the user is
// asked once, the file is converted, and the original is kept beside it under another name.
#include <filesystem>
#include <string>

#include "jetimport/JetConversion.h"

namespace serialize {

// The name the original keeps: "Demo.mdb" becomes "Demo (Windows).mdb".
std::filesystem::path keptOriginalName(const std::filesystem::path& database);

std::string conversionQuestion(const std::filesystem::path& database);

// A Jet or ACE file at `database` becomes, once the user agrees, a database of this system under
// the same name, made from the program folder's template; the original's bytes move to
// keptOriginalName untouched. True when the file can be opened now (converted, or not a Jet
// file); false, and nothing changed, when the user said no or the conversion failed (the reason
// told through the dialog service).
bool convertMadeOnWindows(const std::filesystem::path& database, const ConversionProgress& progress = {});

// Makes convertMadeOnWindows the database layer's handler of foreign files: every open of a
// Jet or ACE file asks first, and a file left unconverted is refused as a database of an
// unrecognized format. `progressOfEach` makes the progress of each conversion (a window of the
// program), which lives until that conversion ends.
void installWindowsDatabaseConversion(std::function<ConversionProgress()> progressOfEach = {});

}  // namespace serialize
