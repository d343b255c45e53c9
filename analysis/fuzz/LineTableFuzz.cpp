// Hostile rows of the program database's table "scofield" through the line table's reader and
// its read-out at energies the input names. The input is lines
// "s<Element>|<Atomic>|<TipicalEv>|<CrossSec>|<Lbe>|<Ube>" (serializetesting/FuzzRows.h, "~" for
// Null) and "e<energy>" for the energies read out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "LineTable.h"
#include "com/Com.h"
#include "dao/DBEngine.h"
#include "serializetesting/FuzzRows.h"
#include "testing/TempMachineRoot.h"
#include "vb/Conversions.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;

const Table tables[] = {{'s', "scofield", {"Element", "Atomic", "TipicalEv", "CrossSec", "Lbe", "Ube"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "lines.mdb";
  stdfs::remove(file);
  stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "programdb.mdb", file);
  auto db = dao::DBEngine::instance().OpenDatabase(file.string());
  db->Execute("DELETE FROM scofield");
  try {
    serialize::fuzz::addRows(*db, tables, lines);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return 0;
  }
  const analysis::LineTable table = analysis::LineTable::read(*db);
  for (std::string_view line : lines)
    if (!line.empty() && line[0] == 'e') {
      double energy = 0;
      try {
        energy = vb::Val(line.substr(1));
      } catch (const com::ComError&) {
        SetErrorInfo(0, nullptr);
        continue;  // an energy beyond a double is no energy to read out at
      }
      const std::string names = table.namesAt(energy);
      if (!names.empty() && names.substr(names.size() - 2) != "  ") __builtin_trap();
      analysis::ReadoutText(energy, energy, true);
    }
  db->Close();
  return 0;
}
