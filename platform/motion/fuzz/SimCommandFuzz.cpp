// Any bytes on the command connection: every line ends in exactly one prompt, the
// controller stays answerable to a client that reads, and its status block keeps its size.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kernel/VirtualClock.h"
#include "motion/Sim6K4.h"

namespace {

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kernel::VirtualClock clock;
  motion::Sim6K4 sim;
  auto session = sim.connect();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  session->receive(input);
  clock.advance(60000);
  if (sim.statusBlock().size() != motion::kStatusBlockSize) std::abort();
  session->takeDue();  // answers beyond what a connection holds are lost until its client reads
  // The CR ends the input's last line, or an empty line after an input that ended in CR; the LF
  // joins it either way, so the probe answers two prompts.
  session->receive("\r\n!@DRES\n");
  std::string answer = session->takeDue();
  std::size_t prompts = count(answer, motion::kReadyPrompt) + count(answer, motion::kErrorPrompt);
  if (prompts < 2 || !answer.ends_with(motion::kReadyPrompt) || answer.find("*DRES") == std::string::npos) std::abort();
  return 0;
}
