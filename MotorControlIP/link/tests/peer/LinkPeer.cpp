// A second process for the link's tests. It runs the commands of its input, one a line,
// answers each on a line, and stays until its input closes.
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "motorlink/CompumotorUtil.h"
#include "motorlink/JoystickContention.h"
#include "motorlink/TnComm.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"
#include "motion/Net.h"

namespace {

void answer(const std::string& text) {
  std::printf("%s\n", text.c_str());
  // Output to a pipe is buffered; without the flush the test would wait for an answer while this
  // process waits for the next command.
  std::fflush(stdout);
}

// Sends `count` commands through the locked exchange.
std::string exchanges(int count) {
  INetPtr connection;
  HRESULT status = S_OK;
  bool reset = false;
  // The status is not examined: if the connection stays empty, Send6KCommand throws and main
  // answers with the error. Only the last reply is returned, an empty one for a count of 0.
  Get6KConnection(connection, status, reset);
  std::string reply;
  for (int i = 0; i < count; ++i) Send6KCommand(connection, "Peer", "!@DRES", reply);
  return reply;
}

// Sends `count` commands straight through INet, without the lock.
std::string rawExchanges(int count) {
  INetPtr net;
  CoCreateInstance(CLSID_Net, nullptr, CLSCTX_INPROC_SERVER, INet::iid, net.outVoid());
  SHORT status = 0;
  net->Connect(com::Bstr(kDefaultControllerAddress), &status);
  // Hides the function of the same name inside this function.
  std::string answer;
  for (int i = 0; i < count; ++i) {
    net->Write(com::Bstr("!@DRES\n"), &status);
    // Gathers the text until the prompt appears, as it may arrive split over several reads. Only
    // "> " ends the loop, so the controller has to accept each command.
    for (answer.clear(); answer.find("> ") == std::string::npos;) {
      com::Bstr text;
      net->Read(text.out());
      answer += text.str();
    }
  }
  return "done";
}

}  // namespace

int main() {
  // Both sides live as long as the process, so a claim or a disabled joystick lasts from one input
  // line to the next.
  TMotorContention joystickSide(false, false);
  TMotorContention positionSide(true, true);
  EventOwner button(kButtonEvent, true, false);
  // Made by the first read-button, so a peer that only writes does not take the mailslot's name
  // away from the test.
  std::optional<TMailslotReader<TBtnMsg>> reader;
  int failCreations = 0;
  // Fails as many creations as fail-creations asked for: with 2, the first two calls see 2 and 1
  // and fail, and the third sees 0 and gets S_FALSE.
  motion::setNetCreator([&](REFIID, void**) -> HRESULT { return failCreations-- > 0 ? REGDB_E_CLASSNOTREG : S_FALSE; });
  // The end of the input ends the loop, and with it the objects above are released.
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    // An exception becomes an answer line too, so the test is not left waiting and the next
    // command still runs.
    try {
      if (command == "fail-creations") {
        words >> failCreations;
        answer("ok");
      } else if (command == "connect") {
        // The connection belongs to this one command. The answer joins status, binding and
        // messages, as in "status 0 bound|first|second".
        INetPtr connection;
        HRESULT status = S_OK;
        bool reset = false;
        std::vector<std::string> messages;
        Get6KConnection(connection, status, reset, nullptr, nullptr, &messages);
        std::string text = "status " + std::to_string(status) + (connection ? " bound" : " empty");
        for (const auto& message : messages) text += "|" + message;
        answer(text);
      } else if (command == "exchanges" || command == "raw") {
        int count = 0;
        words >> count;
        answer(command == "raw" ? rawExchanges(count) : exchanges(count));
      } else if (command == "joystick-state") {
        answer(std::to_string(joystickSide.JoystickState()));
      } else if (command == "claim") {
        answer(std::to_string(positionSide.MayMove()));
      } else if (command == "release") {
        answer(std::to_string(positionSide.SetPositionModeActive(false)));
      } else if (command == "enable" || command == "disable") {
        joystickSide.SetJoystickEnabled(command == "enable");
        answer("ok");
      } else if (command == "write-button") {
        TBtnMsg message{};
        // Read as an int, because extracting into an eight-bit integer would take a character code
        // instead of the number.
        int down = 0;
        words >> message.button >> down;
        message.down = static_cast<std::uint8_t>(down);
        // The time is optional; without a third number the present tick is used.
        if (!(words >> message.time)) message.time = GetTickCount();
        answer(std::to_string(TMailslotBroadcaster<TBtnMsg, 0>(kButtonMailslot).write(message)));
      } else if (command == "write-bytes") {
        // Writes raw bytes past the broadcaster, so a message can have a size other than that of
        // TBtnMsg.
        std::size_t size = 0;
        words >> size;
        HANDLE slot = CreateFile(MailslotPath(kButtonMailslot).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string bytes(size, 'x');
        DWORD written = 0;
        answer(WriteFile(slot, bytes.data(), static_cast<DWORD>(size), &written, nullptr) ? "written" : "failed");
        CloseHandle(slot);
      } else if (command == "read-button") {
        if (!reader) reader.emplace(kButtonMailslot);
        // Zeroed, so button and down print as 0 if the read fills nothing in.
        TBtnMsg message{};
        int error = 0;
        int got = reader->read(message, error);
        answer(std::to_string(got) + " " + std::to_string(message.button) + " " + std::to_string(message.down));
      } else if (command == "pulse") {
        button.Pulse();
        answer("ok");
      } else if (command == "wait-button") {
        DWORD limit = 0;
        words >> limit;
        // The one command with two answers: the first tells the test that the wait is about to
        // begin, since a pulse given earlier would wake nobody.
        answer("waiting");
        answer(WaitForSingleObject(button.handle(), limit) == WAIT_OBJECT_0 ? "woken" : "timeout");
      } else {
        answer("unknown " + command);
      }
    } catch (const std::exception& e) { answer(std::string("error ") + e.what()); }
  }
  return 0;
}
