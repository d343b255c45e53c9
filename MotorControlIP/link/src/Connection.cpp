/*
 * Makes and keeps the process's one controller connection, and sends the start-up commands if this
 * process was the first to create the marker mutex. Get6KConnection keeps its state in LinkProcess
 * and calls Connect6K only while there is no connection. Connect6K settles the address, creates
 * the server object, connects it and, for the starter, runs the start-up list. Settings are read
 * from the registry, and an unset one leads to a default or a skipped step. Refused commands and
 * failed attempts become text in the caller's optional message list.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "motorlink/CompumotorUtil.h"
#include "motorlink/IpUtils.h"
#include "NetDisp.h"
#include "base/ErrorText.h"
#include "com/ErrorInfo.h"
#include "com/Module.h"
#include "kernel/Synch.h"
#include "registry/Key.h"

namespace {

constexpr int kAttemptLimit = 4;
constexpr const char* kStarterTag = "Connecting to Com6srv";

const std::vector<std::string> kBuiltInStartup = {
    "!K\n",         "!@AXSDEF0\n", "!@DRFEN1\n", "!DRES25000,25000,25000,36000\n",
    "!LH3,3,3,0\n", "!@DRIVE1\n",  "!SCALE0\n",  "!COMEXC1\n",
};

void add(std::vector<std::string>* messages, std::string text) {
  if (messages) messages->push_back(std::move(text));
}

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The three rules of a start-up file line; false when the line is a comment line.
bool commandOfLine(std::string& line) {
  // Only a semicolon in the first column drops the line. "  !K ; note" gives "!K", while a blank
  // line, or one with blanks before the semicolon, gives an empty command that is kept.
  if (!line.empty() && line.front() == ';') return false;
  line = line.substr(0, line.find(';'));
  // Taking the character as unsigned keeps bytes above 127 from turning negative and being cut as
  // blanks. A carriage return is cut as well.
  auto blank = [](unsigned char c) { return c <= ' '; };
  line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
  line.erase(std::find_if_not(line.rbegin(), line.rend(), blank).base(), line.end());
  return true;
}

void sendStartup(const INetPtr& slot, const std::vector<std::string>* startup, std::vector<std::string>* messages) {
  std::vector<std::string> list;
  // A list from the caller wins even when it is empty, and then nothing is sent. The built-in list
  // serves only when no file can be read, not when the file holds no commands.
  if (startup) {
    list = *startup;
  } else if (!ReadInitStrings(list)) {
    list = kBuiltInStartup;
  }
  for (const std::string& command : list) {
    std::string reply;
    if (Send6KCommand(slot, kStarterTag, command, reply)) {
      std::string why = reply.empty() ? "the controller refused it" : reply;
      add(messages, "Com6srv error with init string(" + withoutLineEnd(command) + "): " + why);
    }
  }
}

}  // namespace

// A registry failure counts as an unset value, so callers fall back instead of failing.
bool Read6kSetting(const std::string& name, std::string& text) {
  text.clear();
  try {
    auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kControllerKey);
    if (!key.readString(name)) key.writeString(name, "");
    text = key.readString(name).value_or("");
  } catch (const std::exception&) { text.clear(); }
  return !text.empty();
}

bool ReadInitStrings(std::vector<std::string>& list) {
  std::string path;
  if (!Read6kSetting("PathToInitStrings", path)) return false;
  std::ifstream file(path);
  if (!file) return false;
  // Collected apart, so a read error midway leaves the caller's list as it was.
  std::vector<std::string> commands;
  for (std::string line; std::getline(file, line);)
    if (commandOfLine(line)) commands.push_back(line);
  if (file.bad()) return false;
  list.insert(list.end(), commands.begin(), commands.end());
  return true;
}

HRESULT Connect6K(INetPtr& slot, const std::string& address, bool starter, const std::vector<std::string>* startup,
                  std::vector<std::string>* messages) {
  std::string target = address;
  if (target.empty() && !Read6kSetting("IpAddress", target)) target = kDefaultControllerAddress;
  std::string hardwareAddress;
  DWORD index = 0;
  if (Read6kSetting("HardwareAddress", hardwareAddress) && BestInterfaceIndex(target, index) == 0)
    AddStaticArpEntry(index, target, hardwareAddress);

  slot = nullptr;
  // Clears any older error object of this thread, so the description taken after a failure belongs
  // to this creation.
  SetErrorInfo(0, nullptr);
  HRESULT hr =
      CoCreateInstance(CLSID_Net, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, INet::iid, slot.outVoid());
  if (FAILED(hr)) {
    char text[64];
    std::snprintf(text, sizeof text, "Failure creating instance of Com6srv: 0x%x", static_cast<unsigned>(hr));
    const auto why = com::takeErrorInfo();
    add(messages, why ? text + (" (" + why->description + ")") : text);
    return hr;
  }
  if (short status = INetDisp(slot, kStarterTag).connect(target); status < 0) {
    add(messages, "Com6srv connection failure: " + Com6srvErrorText(status));
    // An object that did not connect must not stay in the slot, or Get6KConnection would take it
    // for a working connection.
    slot = nullptr;
    return E_FAIL;
  }
  if (starter) sendStartup(slot, startup, messages);
  return S_OK;
}

INetPtr Get6KConnection(INetPtr& connection, HRESULT& status, bool& reset, const std::string* address,
                        const std::vector<std::string>* startup, std::vector<std::string>* messages) {
  LinkProcess& process = LinkProcess::current();
  status = S_OK;
  if (reset) process.connection = nullptr;
  reset = false;
  if (!process.startupMarker) {
    HANDLE marker = CreateMutex(nullptr, FALSE, "tnmc6Kmonitor");
    if (!marker)
      throw std::runtime_error("Get6KConnection error creating mutex: " + base::systemErrorText(GetLastError()));
    // CreateMutex also succeeds when the name exists, so the last error, read before any other
    // call can change it, is what tells the first process from later ones.
    process.startupPending = GetLastError() != ERROR_ALREADY_EXISTS;
    process.startupMarker = marker;
  }
  if (!process.connection) {
    // Failures add up across calls: after four in a row, further calls give E_FAIL without trying.
    // A reset drops the connection but not this count.
    if (process.failedAttempts < kAttemptLimit) {
      status =
          Connect6K(process.connection, address ? *address : std::string(), process.startupPending, startup, messages);
      if (FAILED(status)) {
        ++process.failedAttempts;
      } else {
        INetDisp net(process.connection, kStarterTag);
        net.setStatusUpdates(false);
        net.setStatusPeriod(200);
        net.setStatusUpdates(true);
        process.failedAttempts = 0;
        // Cleared only after success, so a retry after a failed attempt still sends the start-up
        // commands.
        process.startupPending = false;
      }
    } else {
      add(messages, "Limit of connection attempts exceeds.");
      status = E_FAIL;
    }
  }
  connection = process.connection;
  return connection;
}
