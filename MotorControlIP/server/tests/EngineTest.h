#pragma once
// The motor engine on the in-process simulator and the virtual clock; the test thread is
// the engine's and pumps its messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Raised.h"
#include "V2MotorCtl.h"
#include "kernel/Synch.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "testing/MachineRootTest.h"

class EngineTest : public testing::MachineRootTest {
 protected:
  ~EngineTest() override {
    while (holds-- > 0) TIpMotorControl::release();
  }

  TIpMotorControl& start() {
    engine = TIpMotorControl::acquire("", nullptr);
    ++holds;
    install(this);
    received();
    return *engine;
  }

  // Callbacks that note what they are called with, installed for `owner`.
  void install(const void* owner, const std::string& tag = "") {
    auto noting = [this, tag](const char* kind) {
      return [this, tag, kind](const std::string& axis, int notify) {
        notices.push_back(tag + kind + " " + axis + " " + std::to_string(notify));
      };
    };
    engine->LimitCallback.set(owner, noting("limit"));
    engine->ErrorCallback.set(owner, noting("error"));
    engine->MotionCompleteCallback.set(owner, noting("complete"));
    engine->JoystickCallback.set(owner, [this, tag](int button, DWORD stamp) {
      notices.push_back(tag + "button " + std::to_string(button) + " " + std::to_string(stamp));
    });
  }

  // Dispatches the engine's messages and returns the callbacks they made.
  std::vector<std::string> pumped() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    return std::exchange(notices, {});
  }

  // The commands the controller received since the last call.
  std::vector<std::string> received() {
    auto log = sim->logs().front();
    std::vector<std::string> fresh(log.begin() + static_cast<long>(seen), log.end());
    seen = log.size();
    return fresh;
  }

  std::string command(const std::string& text) {
    std::string reply;
    bool isError = false;
    engine->PassThroughCommand(text, reply, isError);
    EXPECT_FALSE(isError) << text;
    return reply;
  }

  // Runs the clock until every axis is at rest, at most `limitMs`.
  void runUntilAtRest(DWORD limitMs = 60000) {
    for (DWORD waited = 0; engine->WaitForAllMotors(0) == WAIT_TIMEOUT && waited < limitMs; waited += 250)
      clock.advance(250);
  }

  kernel::VirtualClock clock;
  LinkProcess process;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  TIpMotorControl* engine = nullptr;
  int holds = 0;
  std::vector<std::string> notices;
  std::size_t seen = 0;
};
