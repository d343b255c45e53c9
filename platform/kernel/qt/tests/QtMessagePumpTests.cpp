/*
 * Checks the pump with a live window and Qt event loop: messages posted or sent by other threads
 * must reach the window procedure on the thread that made the window. The procedure notes what it
 * gets in vectors shared by the tests, which SetUp empties and each test reads after its loop has
 * ended. Each test keeps a pump alive while it runs the loop, except the last, which checks that
 * nothing is delivered once the pump is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "kernel/QtMessagePump.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "kernel/Window.h"

namespace {

constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSent = WM_APP + 2;

std::thread::id mainThread;
std::vector<UINT> received;
std::vector<DWORD> timerTicks;
// Atomic because the procedure would set it from the wrong thread while the test's own thread
// reads it.
std::atomic<bool> wrongThread{false};

LRESULT procedure(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (std::this_thread::get_id() != mainThread) wrongThread = true;
  received.push_back(message);
  if (message == WM_TIMER) timerTicks.push_back(GetTickCount());
  // The answer depends on wParam, so 21 must come back as 42; it is also nonzero, which is how the
  // waiting test knows that it has arrived.
  if (message == kSent) return static_cast<LRESULT>(wParam * 2);
  return 0;
}

class QtMessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainThread = std::this_thread::get_id();
    received.clear();
    timerTicks.clear();
    WNDCLASS cls{procedure, "QtPumpTestWindow"};
    RegisterClass(&cls);
    window = CreateWindowEx(0, "QtPumpTestWindow", "", 0);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { DestroyWindow(window); }

  // Runs the Qt loop until `done` or a second has passed.
  template <class Done>
  void runUntil(Done done) {
    // The condition is tested on a timer inside the loop, so the loop keeps handling messages
    // between tests. If it never holds, the single shot ends the loop and the expectations after
    // it fail instead of the test hanging.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (done()) QCoreApplication::quit();
    });
    poll.start(1);
    QTimer::singleShot(1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
  }

  int argc = 1;
  char name[8] = "test";
  char* argv[1] = {name};
  // Declared after argc and argv because QCoreApplication keeps a reference to argc and uses the
  // array, so both must be built before it and outlive it.
  QCoreApplication app{argc, argv};
  HWND window = nullptr;
};

TEST_F(QtMessagePumpTest, PostedMessagesRunInTheQtLoopOfTheWindowThread) {
  kernel::QtMessagePump pump;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) PostMessage(window, kPosted, 0, 0);
  });
  // The pump's constructor has already requested a run, which cannot happen before the loop
  // starts, so all three messages wait and a single pump() drains them.
  poster.join();
  runUntil([] { return received.size() == 3; });
  EXPECT_EQ(received, (std::vector<UINT>{kPosted, kPosted, kPosted}));
  EXPECT_FALSE(wrongThread);
}

TEST_F(QtMessagePumpTest, SentMessagesAreAnsweredWhileQtRuns) {
  kernel::QtMessagePump pump;
  std::atomic<LRESULT> answer{0};
  std::thread sender([&] { answer = SendMessage(window, kSent, 21, 0); });
  // The loop must run before the join: SendMessage returns only when this thread has run the
  // procedure, so joining first would wait forever.
  runUntil([&] { return answer.load() != 0; });
  sender.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_FALSE(wrongThread);
}

TEST_F(QtMessagePumpTest, MessagesWaitingBeforeThePumpExistsAreRun) {
  PostMessage(window, kPosted, 0, 0);
  kernel::QtMessagePump pump;
  runUntil([] { return !received.empty(); });
  EXPECT_EQ(received, (std::vector<UINT>{kPosted}));
}

// The clock is advanced from another thread while this one sleeps in Qt's loop; the
// window's 200 ms timer fires at each step of the virtual second. The loop ends when the
// advance has, so nothing here depends on how fast the machine is.
TEST_F(QtMessagePumpTest, VirtualClockPassesTheSleepingQtLoopAndItsWindowTimerFollows) {
  kernel::VirtualClock clock;
  kernel::QtMessagePump pump;
  ASSERT_NE(SetTimer(window, 1, 200, nullptr), 0u);
  HANDLE advancer = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        static_cast<kernel::VirtualClock*>(p)->advance(1000);
        // Queued, so the quit waits as an event even if the advance ends before exec() is entered
        // below.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return 0;
      },
      &clock, 0, nullptr);
  QCoreApplication::exec();
  EXPECT_EQ(WaitForSingleObject(advancer, INFINITE), WAIT_OBJECT_0);
  // One virtual second holds 1000 / 200 = 5 timer periods, and each tick is read from the virtual
  // clock inside the procedure.
  EXPECT_EQ(timerTicks, (std::vector<DWORD>{200, 400, 600, 800, 1000}));
  EXPECT_FALSE(wrongThread);
  CloseHandle(advancer);
  KillTimer(window, 1);  // before the clock it runs on ends
}

TEST_F(QtMessagePumpTest, NoPumpNoDelivery) {
  { kernel::QtMessagePump pump; }
  PostMessage(window, kPosted, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty());
  // The message was held back, not lost: it is still in the thread's queue for a direct
  // PeekMessage.
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, kPosted);
}

}  // namespace
