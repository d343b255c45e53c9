// Another program on the machine that reads the stored tool preferences: each line "TOOL NAME"
// is answered with the value's text, or "<missing>".
#include <iostream>
#include <sstream>
#include <string>

#include "registry/Key.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string tool, name;
    words >> tool >> name;
    auto key = registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\AnalyPrefs\\" + tool);
    std::optional<std::string> text = key ? key->readString(name) : std::nullopt;
    std::cout << text.value_or("<missing>") << std::endl;
  }
  return 0;
}
