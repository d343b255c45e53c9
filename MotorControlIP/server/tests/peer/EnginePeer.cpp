// A second process for the engine's tests: "acquire" starts its own motor engine and
// answers "ok" or "error <text>".
#include <cstdio>
#include <iostream>
#include <string>

#include "V2MotorCtl.h"

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::string answer = "unknown " + line;
    if (line == "acquire") {
      try {
        TIpMotorControl::acquire("", nullptr);
        answer = "ok";
      } catch (const std::exception& e) { answer = std::string("error ") + e.what(); }
    }
    std::printf("%s\n", answer.c_str());
    std::fflush(stdout);
  }
  return 0;
}
