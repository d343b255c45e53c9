#pragma once
// The I/O bus of the interface boards. A board set (a simulation, or a layer
// over real hardware) answers byte and word accesses to port numbers and raises
// interrupt lines; drivers reach it through the port functions below.
#include <memory>

#include "base/WinTypes.h"

namespace kernel {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual BYTE readByte(ULONG port) = 0;
  virtual WORD readWord(ULONG port) = 0;
  virtual void writeByte(ULONG port, BYTE value) = 0;
  virtual void writeWord(ULONG port, WORD value) = 0;
};

// Puts `boards` on the bus (null takes them off) and returns the boards before.
// Accesses reach the boards one at a time; without boards reads give all ones and
// writes go nowhere.
std::shared_ptr<PortIo> installBoards(std::shared_ptr<PortIo> boards);

// Takes `boards` off the bus if they are the boards on it.
void removeBoards(const std::shared_ptr<PortIo>& boards);

// A board asserts interrupt `line`. The connected service routine runs soon after
// at dispatch level, once per assertion while it is not waiting to run already; an
// assertion with nothing connected is lost.
void raiseInterrupt(ULONG line);

}  // namespace kernel

BYTE READ_PORT_UCHAR(ULONG port);
WORD READ_PORT_USHORT(ULONG port);
void WRITE_PORT_UCHAR(ULONG port, BYTE value);
void WRITE_PORT_USHORT(ULONG port, WORD value);
