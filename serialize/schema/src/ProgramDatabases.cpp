/*
 * Copies a fixed list of files into the program folder, overwriting those marked for replacement
 * and leaving existing copies of the others as they are; a failed copy throws and ends the loop.
 */
#include "schema/ProgramDatabases.h"

#include "fs/MachineRoot.h"

namespace serialize {

void installProgramDatabases(const std::filesystem::path& from) {
  struct Delivered {
    const char* name;
    bool replace;
  };
  constexpr Delivered delivered[] = {
      {"VornTemplate.mdb", true}, {"programdb.mdb", false}, {"aquick.mdb", false}, {"pencil.BMP", true}};
  std::filesystem::path to = fs::programFolder();
  for (const Delivered& d : delivered) {
    auto options =
        d.replace ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::skip_existing;
    std::filesystem::copy_file(from / d.name, to / d.name, options);
  }
}

}  // namespace serialize
