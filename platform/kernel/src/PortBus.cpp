/*
 * Passes port reads and writes to the one set of boards installed at the time. The bus mutex is
 * held through each access, so accesses from several threads run one after another and the boards
 * can't be exchanged in the middle of one. It isn't recursive: a board must not use these port
 * functions from inside its own access.
 */
#include <mutex>
#include <utility>

#include "InterruptLine.h"
#include "kernel/PortIo.h"

namespace {

std::mutex bus;
std::shared_ptr<kernel::PortIo> installed;

}  // namespace

namespace kernel {

std::shared_ptr<PortIo> installBoards(std::shared_ptr<PortIo> boards) {
  std::lock_guard lock(bus);
  return std::exchange(installed, std::move(boards));
}

void removeBoards(const std::shared_ptr<PortIo>& boards) {
  std::lock_guard lock(bus);
  // Removing a set that has since been replaced leaves its successor installed.
  if (installed == boards) installed.reset();
}

void raiseInterrupt(ULONG line) { detail::InterruptLine::raise(line); }

}  // namespace kernel

BYTE READ_PORT_UCHAR(ULONG port) {
  std::lock_guard lock(bus);
  // Without boards a read gives all bits set, and a write has no effect.
  return installed ? installed->readByte(port) : BYTE{0xFF};
}

WORD READ_PORT_USHORT(ULONG port) {
  std::lock_guard lock(bus);
  return installed ? installed->readWord(port) : WORD{0xFFFF};
}

void WRITE_PORT_UCHAR(ULONG port, BYTE value) {
  std::lock_guard lock(bus);
  if (installed) installed->writeByte(port, value);
}

void WRITE_PORT_USHORT(ULONG port, WORD value) {
  std::lock_guard lock(bus);
  if (installed) installed->writeWord(port, value);
}
