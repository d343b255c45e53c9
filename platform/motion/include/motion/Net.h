#pragma once
// The communication server's class (Com6srv.Net, serving INet) as a process uses it:
// made in process, safe from any thread. Connect reaches the controller at a dotted-quad
// address over TCP, or an in-process simulator attached to that address.
#include <functional>
#include <memory>
#include <string>

#include "base/WinTypes.h"
#include "com/Guid.h"
#include "motion/Sim6K4.h"

namespace motion {

// Statuses of connect and write.
enum NetStatus : short {
  kNetOk = 0,
  kSocketError = -1,
  kConnectionShutDown = -2,
  kConnectFailed = -3,
  kNotConnected = -5,
  kInvalidParameter = -11,
  kStatusSocketFailed = -13,
  kCommandSocketFailed = -15,
};

// How long a read waits for the first bytes, in milliseconds on the kernel clock.
constexpr DWORD kReadWait = 50;

// Connections to `address` made while this lives reach `simulator` in process: answers
// become due on the kernel clock and no thread waits in a socket.
class SimAttachment {
 public:
  SimAttachment(std::string address, std::shared_ptr<Sim6K4> simulator);
  ~SimAttachment();
  SimAttachment(const SimAttachment&) = delete;
  SimAttachment& operator=(const SimAttachment&) = delete;

 private:
  std::string address_;
};

// While set, creating the class asks `creator` first: any result but S_FALSE is the
// creation's (a failure, or a test's own INet); S_FALSE makes the class's object.
using NetCreator = std::function<HRESULT(REFIID riid, void** ppv)>;
void setNetCreator(NetCreator creator);

}  // namespace motion
