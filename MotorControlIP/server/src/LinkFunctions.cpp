/*
 * Helpers over the controller link that parse its address, build axis masks and limit how often
 * the status is read.
 */
#include "LinkFunctions.h"

#include <cstdio>
#include <stdexcept>

#include "kernel/Clock.h"

std::string QueryIpAddress(INetPtr connection) {
  std::string reply;
  if (Send6KCommand(std::move(connection), "QueryIpAddress", "NTADDR\n", reply)) throw std::runtime_error(reply);
  unsigned numbers[4];
  if (std::sscanf(reply.c_str(), "NTADDR%u,%u,%u,%u", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) != 4)
    throw UnreadableReply("QueryIpAddress: unreadable reply \"" + reply + "\"");
  char address[16];
  std::snprintf(address, sizeof address, "%u.%u.%u.%u", numbers[0] & 0xFFU, numbers[1] & 0xFFU, numbers[2] & 0xFFU,
                numbers[3] & 0xFFU);
  return address;
}

void AxisMaskSuffix(std::string& command, int axis, char atAxis, char elsewhere) {
  for (int i = 0; i < 4; ++i) command += i == axis ? atAxis : elsewhere;
}

const FastStatusStruct& GetCachedFastStatus(FastStatusCache& cache, INetPtr connection) {
  DWORD now = GetTickCount();
  // Unsigned subtraction survives the wrap: 0x10 - 0xFFFFFFF0 is 32 ticks.
  if (now - cache.LastRefresh > cache.RefreshPeriod) {
    ReadFastStatus(std::move(connection), cache.Status, false);
    cache.LastRefresh = now;
  }
  return cache.Status;
}
