/*
 * Writes the parameters of a fresh installation, which tests may then overwrite before they start
 * the driver.
 */
#include "acqdrvtesting/FreshParameters.h"

#include "registry/Key.h"

namespace acqdrv_test {

void writeFreshParameters() {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, parametersKey);
  key.writeString("BufferMemoryType", "Q72");
  key.writeDword("InterruptNumber", interruptLine);
  key.writeDword("GPIO12Base", counterBase);
  key.writeDword("GPIO13Base", supplyBase);
  key.writeDword("GPIO14Base", accessoryBase);
  key.writeDword("Ctl12Null", 0);
  // The control port's resting value: the port tests read 16 back and see it before and after a
  // strobe.
  key.writeDword("Ctl13Null", 16);
  key.writeDword("Ctl14Null", 16);
}

}  // namespace acqdrv_test
