#pragma once
// The configuration sheet: one row per configuration entry with its name, value, type and
// note, only the value cells of the first 120 rows open to typing.
#include "sheet/Book.h"

struct ISpectrometerConfigurator;

namespace setup {

// Headings, column widths and the cells the operator may type into.
void DesignConfigurationSheet(sheet::Book& sheet);

// Fills the sheet with what the configurator holds after it read the registry, sorted by value.
void FillConfigurationSheet(sheet::Book& sheet, ISpectrometerConfigurator& configurator);

// Puts the sheet's values and notes into the configurator and writes them to the registry;
// names the configurator does not know are logged and passed over. The entries not written
// are shown in one box and logged.
void CommitConfigurationSheet(const sheet::Book& sheet, ISpectrometerConfigurator& configurator);

}  // namespace setup
