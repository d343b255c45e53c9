/*
 * Carries out command exchanges with the 6K controller through an INet object and reads its fast
 * status block. Send6KCommand takes the shared mutex, writes the command and gathers answer text
 * until a prompt tells success from error. For the state of an axis, AxisConditionCode calls
 * RefreshFastStatusCache, which fills the cache through ReadFastStatus. Server failures surface as
 * ComSrvException, and a status block of the wrong shape as a plain std::runtime_error.
 */
#include <cstdio>
#include <cstring>

#include "motorlink/CompumotorUtil.h"
#include "NetDisp.h"
#include "base/ErrorText.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace {

constexpr const char* kErrorPrompt = "\r\n? ";
constexpr const char* kReadyPrompt = "\r\n> ";
// Together with kReadPause this bounds the wait: twenty reads without a prompt, each followed by
// 200 ms, make 4 seconds, and the next read ends the exchange with an exception.
constexpr int kMaxReads = 20;
constexpr DWORD kReadPause = 200;
// Most answer text kept: a flood without a prompt keeps only its end.
constexpr std::size_t kMaxAnswer = 64 * 1024;

// Indexed by the negated status, so the order matters: -3 gives entry 3, "Connection attempt
// failed". The 21 entries cover the range 0 to -20 that Com6srvErrorText lets through.
const char* const kStatusTexts[] = {
    "Communications timeout",
    "Bad Ethernet connection due to socket error",
    "Ethernet connection was shut down",
    "Connection attempt failed",
    "Maximum number of Ethernet connections exceeded",
    "Ethernet or RS232 connection not yet established",
    "No filename specified",
    "Unable to locate specified file",
    "Unable to open specified file",
    "Unable to ping Ethernet connection",
    "Unable to create Ethernet socket",
    "Invalid parameter passed to function",
    "Unable to create or connect Ethernet watchdog socket",
    "Unable to create or connect Ethernet fast status socket",
    "Unable to create or connect Ethernet alarm socket",
    "Unable to create or connect Ethernet command socket",
    "Unable to create client ring buffer for Ethernet command socket",
    "SetWatchdog returns this error when Windows runs out of timers.",
    "Unable to write due to XOFF condition (Gemini server only)",
    "WriteBlocking timed out",
    "SendFileBlocking was canceled",
};

std::string formatted(const std::string& tag, const std::string& command, long status, const std::string& text) {
  // The fixed text takes 14 characters and a 64-bit long at most 20, so the 40 spare ones also
  // hold the terminator; resize cuts off the rest.
  std::string message(tag.size() + command.size() + text.size() + 40, '\0');
  int length = std::snprintf(message.data(), message.size(), "%s cmd(%s) err %ld (%s)", tag.c_str(), command.c_str(),
                             status, text.c_str());
  message.resize(static_cast<std::size_t>(length));
  return message;
}

// Holds "MutexCompUtil" for one exchange.
class MutexHolder {
 public:
  MutexHolder(const std::string& tag, const std::string& command) : mutex_(LinkProcess::current().commandLock()) {
    if (!mutex_) {
      DWORD error = LinkProcess::current().commandLockError();
      throw ComSrvException(tag, command, static_cast<long>(error), base::systemErrorText(error));
    }
    WaitForSingleObject(mutex_, INFINITE);
  }
  ~MutexHolder() { ReleaseMutex(mutex_); }
  MutexHolder(const MutexHolder&) = delete;
  MutexHolder& operator=(const MutexHolder&) = delete;

 private:
  HANDLE mutex_;
};

// The text after the first "*" up to the prompt at `prompt`, its line ends dropped.
std::string replyOf(const std::string& answer, std::size_t prompt) {
  // With "*DRES25000" before a prompt at position 10, the star is at 0 and the nine characters
  // "DRES25000" are returned. Without a star before the prompt the reply is empty.
  std::size_t star = answer.find('*');
  if (star == std::string::npos || star > prompt) return {};
  std::string reply = answer.substr(star + 1, prompt - star - 1);
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  return reply;
}

}  // namespace

ComSrvException::ComSrvException(const std::string& tag, const std::string& command, long status,
                                 const std::string& text)
    : std::runtime_error(formatted(tag, command, status, text)), status_(status) {}

std::string Com6srvErrorText(long status) {
  if (status > 0 || status < -20) return "Unrecognized error code";
  return kStatusTexts[-status];
}

bool Send6KCommand(INetPtr connection, const std::string& tag, std::string command, std::string& reply) {
  if (command.empty() || !std::strchr("\n\r:", command.back())) command += '\n';
  reply.clear();
  // Held until return or throw, so the flush, the write and the reads of one exchange are not
  // mixed with those of another holder.
  MutexHolder lock(tag, command);
  INetDisp net(connection, tag, command);
  net.flush();
  if (short status = net.write(command); status < 0)
    throw ComSrvException(tag, command, status, Com6srvErrorText(status));
  std::string answer;
  for (int reads = 1;; ++reads) {
    answer += net.read();
    if (answer.size() > kMaxAnswer) answer.erase(0, answer.size() - kMaxAnswer);
    if (reads > kMaxReads) throw ComSrvException(tag, command, 0, Com6srvErrorText(0));
    // The error prompt is looked for first, so it wins when both are present. Searching all the
    // gathered text also finds a prompt split between two reads.
    if (std::size_t prompt = answer.find(kErrorPrompt); prompt != std::string::npos) {
      reply = replyOf(answer, prompt);
      return true;
    }
    if (std::size_t prompt = answer.find(kReadyPrompt); prompt != std::string::npos) {
      reply = replyOf(answer, prompt);
      return false;
    }
    Sleep(kReadPause);
  }
}

void ReadFastStatus(INetPtr connection, FastStatusStruct& record, bool refresh) {
  INetDisp net(connection, "GetFastStatus");
  if (refresh) net.requestFastStatus();
  com::Variant block = net.fastStatus();
  if (block.vt != (VT_ARRAY | VT_UI1))
    throw std::runtime_error("GetFastStatus returns variant of type " + std::to_string(block.vt));
  if (!block.parray) throw std::runtime_error("GetFastStatus returned NULL safearray");
  // An array that is not one-dimensional counts as 0 bytes and is refused below. A longer block
  // passes, but only its first sizeof record bytes are copied. A failed check leaves the record
  // unchanged.
  LONG count = block.parray->cDims == 1 ? static_cast<LONG>(block.parray->rgsabound[0].cElements) : 0;
  if (count < static_cast<LONG>(sizeof record))
    throw std::runtime_error("GetFastStatus returned a block of " + std::to_string(count) + " bytes, not " +
                             std::to_string(sizeof record));
  void* data = nullptr;
  SafeArrayAccessData(block.parray, &data);
  std::memcpy(&record, data, sizeof record);
  SafeArrayUnaccessData(block.parray);
}

const FastStatusStruct& RefreshFastStatusCache(FastStatusCache& cache, INetPtr connection) {
  ReadFastStatus(std::move(connection), cache.Status, true);
  // Reached only after a successful read; a throw leaves the earlier status and time in place.
  cache.LastRefresh = GetTickCount();
  return cache.Status;
}

int AxisConditionCode(int axis, INetPtr connection, FastStatusCache& cache) {
  std::uint32_t status = RefreshFastStatusCache(cache, std::move(connection)).AxisStatus[axis];
  // The first match decides, so the order is a ranking: an axis that is moving with a limit bit
  // set is reported as AxisAtLimit, not AxisMoving.
  if (status & IsShutdown) return AxisShutdown;
  if (status & IsStalled) return AxisStalled;
  if (status & IsFaulted) return AxisFault;
  if (status & (PosDirHwLimit | NegDirHwLimit)) return AxisAtLimit;
  if (status & IsMoving) return AxisMoving;
  return AxisStopped;
}
