#pragma once
// Link functions used only by the motor control server: the controller's own address,
// the axis mask of multi-axis commands and the timed read of a fast-status cache.
#include <stdexcept>
#include <string>

#include "motorlink/CompumotorUtil.h"

// Asks the controller for its address ("NTADDR"): "a.b.c.d" from the low byte of each
// number. Throws the reply text on the error prompt, and an error naming the reply when
// it does not hold four numbers.
std::string QueryIpAddress(INetPtr connection);

// A reply that does not read as the controller's address.
class UnreadableReply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends four characters: `atAxis` at position `axis` (0..3), `elsewhere` at the others.
void AxisMaskSuffix(std::string& command, int axis, char atAxis, char elsewhere);

// The cache's record, read fresh only when it is older than the cache's period (ages in
// unsigned 32-bit ticks, so a wrapped tick count still works). A failed read leaves the
// tick as it was.
const FastStatusStruct& GetCachedFastStatus(FastStatusCache& cache, INetPtr connection);
