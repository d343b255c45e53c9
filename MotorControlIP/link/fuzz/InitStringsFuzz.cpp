// Any start-up command file: it is read or refused, every command read is a line of the file with
// its comment and surrounding blanks cut, and no comment line becomes a command.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "motorlink/CompumotorUtil.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::TempMachineRoot root;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto path = root.path() / "init.txt";
  std::ofstream(path, std::ios::binary) << text;
  registry::Key::create(HKEY_LOCAL_MACHINE, kControllerKey).writeString("PathToInitStrings", path.string());
  std::vector<std::string> commands;
  if (!ReadInitStrings(commands)) return 0;
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (commands.size() > lines) std::abort();
  for (const std::string& command : commands) {
    if (command.find(';') != std::string::npos || command.find('\n') != std::string::npos) std::abort();
    if (!command.empty() &&
        (static_cast<unsigned char>(command.front()) <= ' ' || static_cast<unsigned char>(command.back()) <= ' '))
      std::abort();
    if (text.find(command) == std::string::npos) std::abort();
  }
  return 0;
}
