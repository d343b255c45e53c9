// Hostile database files loaded as the table "Scofield": a load either gives rows numbered in
// order or fails with a text and leaves the table empty.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "xsectacore/ScofLookup.h"
#include "com/ComError.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  const std::string file = (machineRoot.path() / "scofield.mdb").string();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  TScofLookup lookup;
  try {
    lookup.LoadFromFile(file);
    for (std::size_t i = 0; i < lookup.Rows().size(); ++i)
      if (lookup.Rows()[i].index != static_cast<int>(i))
        trace::checkFailed("row %zu has index %d", i, lookup.Rows()[i].index);
  } catch (const com::ComError& e) {
    if (e.description().empty() || !lookup.Rows().empty())
      trace::checkFailed("failed load left %zu rows", lookup.Rows().size());
  }
  return 0;
}
