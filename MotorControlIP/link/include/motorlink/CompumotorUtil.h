#pragma once
// The locked command exchange with the 6K controller through its communication server,
// the fast-status record, and the process's one controller connection.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "interfaces/Com6srv.h"
#include "kernel/Handle.h"
#include "motion/Wire.h"

using INetPtr = com::ComPtr<INet>;

// The controller's fast-status block: 280 bytes of little-endian words; axis i is the
// controller's axis i+1.
struct FastStatusStruct {
  std::uint32_t Reserved0;
  std::int32_t CommandedPosition[8];
  std::int32_t EncoderPosition[8];
  std::uint32_t Velocity[8];  // steps per second, a magnitude; the direction is status bit 1
  std::uint32_t AxisStatus[8];
  std::uint32_t SystemStatus;
  std::uint32_t ErrorStatus;
  std::uint8_t Reserved1[140];
};
static_assert(sizeof(FastStatusStruct) == motion::kStatusBlockSize);

// A fast-status block with the tick of its last read and a refresh period (ms).
struct FastStatusCache {
  std::uint32_t LastRefresh = 0;
  std::uint32_t RefreshPeriod = 0;
  FastStatusStruct Status{};
};

// Axis status bits read by the system.
enum AxisStatusCode : std::uint32_t {
  IsMoving = motion::kMoving,
  NegativeDirection = motion::kNegativeDirection,
  IsAccelerating = motion::kAccelerating,
  AtVelocity = motion::kAtVelocity,
  ModeAbsolute = motion::kAbsoluteMode,
  ModeContinuous = motion::kContinuousMode,
  IsStalled = motion::kStalled,
  IsShutdown = motion::kShutdown,
  IsFaulted = motion::kDriveFault,
  PosDirHwLimit = motion::kPositiveLimit,
  NegDirHwLimit = motion::kNegativeLimit,
  InTargetZone = motion::kInTargetZone,
};

// Axis condition codes of AxisConditionCode.
enum AxisCondition {
  AxisStopped = 1,
  AxisStalled = 3,
  AxisAtLimit = 4,
  AxisShutdown = 5,
  AxisFault = 6,
  AxisMoving = 7
};

// The failure of one controller exchange: "%s cmd(%s) err %d (%s)".
class ComSrvException : public std::runtime_error {
 public:
  ComSrvException(const std::string& tag, const std::string& command, long status, const std::string& text);
  long status() const { return status_; }

 private:
  long status_;
};

// Sends one command (a line feed appended unless it ends in "\n", "\r" or ":") under the
// machine-wide lock "MutexCompUtil" and collects its reply: the text after the first "*"
// up to the prompt. True when the controller answered with its error prompt. Throws
// ComSrvException when the command cannot be written, a call fails or no prompt comes.
bool Send6KCommand(INetPtr connection, const std::string& tag, std::string command, std::string& reply);

std::string Com6srvErrorText(long status);

// Reads the block (fresh when `refresh`); throws std::runtime_error for anything but a
// byte array of at least 280 bytes, and the record stays as it was.
void ReadFastStatus(INetPtr connection, FastStatusStruct& record, bool refresh);
// Reads a fresh block into the cache and stamps the tick.
const FastStatusStruct& RefreshFastStatusCache(FastStatusCache& cache, INetPtr connection);
// Refreshes the cache and classifies the axis (0-based): AxisCondition.
int AxisConditionCode(int axis, INetPtr connection, FastStatusCache& cache);

// The process's connection to the controller, made on first demand. `status` is 0 or
// the negative result of the attempt; `reset` drops the connection first and is cleared.
// Failures are appended to `messages`.
INetPtr Get6KConnection(INetPtr& connection, HRESULT& status, bool& reset, const std::string* address = nullptr,
                        const std::vector<std::string>* startup = nullptr,
                        std::vector<std::string>* messages = nullptr);
// Creates and connects a communication server object in `slot`; the starter sends the
// start-up commands. 0, the creation result, or E_FAIL when it cannot connect.
HRESULT Connect6K(INetPtr& slot, const std::string& address, bool starter, const std::vector<std::string>* startup,
                  std::vector<std::string>* messages);
// The start-up command file named by PathToInitStrings, its comments cut.
bool ReadInitStrings(std::vector<std::string>& list);
// A value of the 6kController key, created empty when missing; true when not empty.
bool Read6kSetting(const std::string& name, std::string& text);

// The address used when neither the caller nor IpAddress names one.
constexpr const char* kDefaultControllerAddress = "127.0.0.1";
constexpr const char* kControllerKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\6kController";

// The link's process-wide state: the command lock, the shared connection, the start-up
// marker and the failed-attempt count. The process's own is made on first use; a scope
// may install its own (a test), which ends with it.
class LinkProcess {
 public:
  LinkProcess();
  ~LinkProcess();
  LinkProcess(const LinkProcess&) = delete;
  LinkProcess& operator=(const LinkProcess&) = delete;

  static LinkProcess& current();

  // "MutexCompUtil", or null with the error that kept it from being made.
  HANDLE commandLock() const { return commandLock_; }
  DWORD commandLockError() const { return commandLockError_; }

  INetPtr connection;
  HANDLE startupMarker = nullptr;  // "tnmc6Kmonitor"
  bool startupPending = false;     // this process made the marker and has not started the controller
  int failedAttempts = 0;

 private:
  HANDLE commandLock_ = nullptr;
  DWORD commandLockError_ = 0;
  LinkProcess* previous_;
};
