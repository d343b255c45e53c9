// A recovery file as the recovery inquiry finds it: decoded, and written back when it decodes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/RecoveryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const controller::RecoveryImage image = controller::DecodeRecovery({data, size});
    controller::EncodeRecovery(image);
  } catch (const std::exception&) {}
  return 0;
}
