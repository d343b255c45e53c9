// Any answer text, in any pieces: the exchange ends with a prompt flag or a time-out within
// its reads, its reply lies inside the text, and the drive-resolution reply reads safely.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "motorlink/CompumotorUtil.h"
#include "motorlinktesting/OnClock.h"
#include "motorlinktesting/ScriptedNet.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock;
  LinkProcess process;
  auto net = com::make<ScriptedNet>();
  // A zero byte cuts the input into the pieces that successive reads give.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t from = 0; from <= input.size();) {
    std::size_t cut = std::min(input.find('\0', from), input.size());
    net->reads.emplace_back(input.substr(from, cut - from));
    from = cut + 1;
  }
  std::string reply;
  ClockRun run = runOnClock(
      clock, [&] { Send6KCommand(INetPtr(net), "Fuzz", "!@DRES", reply); }, 200);
  if (net->readCount > 21 || reply.size() > input.size()) std::abort();
  std::string joined(input);
  std::erase(joined, '\0');
  if (!run.error && joined.find(reply) == std::string::npos) std::abort();
  int resolutions[4] = {};
  std::sscanf(reply.c_str(), "DRES%d,%d,%d,%d", &resolutions[0], &resolutions[1], &resolutions[2], &resolutions[3]);
  return 0;
}
