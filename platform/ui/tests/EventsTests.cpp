/*
 * Checks that ui::doEventsThenWait() handles the messages already queued and then sleeps until
 * another comes. The window procedure records message numbers in `received`, and a second thread
 * posts the late one only after Qt's dispatcher has signalled that it is about to block, which
 * fixes the order without any timed sleep.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <vector>

#include "uitesting/UiTest.h"
#include "kernel/Window.h"
#include "ui/Events.h"

namespace {

using ui::testing::UiTest;

constexpr UINT kWaiting = WM_APP + 1;
constexpr UINT kLate = WM_APP + 2;

std::vector<UINT> received;

LRESULT procedure(HWND, UINT message, WPARAM, LPARAM) {
  received.push_back(message);
  return 0;
}

// A kernel thread that posts kLate to the window once released.
struct LatePoster {
  HWND window;
  // A manual-reset event, not yet set: once set it stays set, so aboutToBlock may fire more than
  // once without harm.
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);

  static DWORD run(void* p) {
    auto* self = static_cast<LatePoster*>(p);
    WaitForSingleObject(self->release, INFINITE);
    PostMessage(self->window, kLate, 0, 0);
    return 0;
  }
};

class DoEventsThenWaitTest : public UiTest {
 protected:
  DoEventsThenWaitTest() {
    received.clear();
    WNDCLASS windowClass{procedure, "ui.EventsTestWindow"};
    RegisterClass(&windowClass);
    window = CreateWindowEx(0, "ui.EventsTestWindow", "", 0);
  }
  ~DoEventsThenWaitTest() override { DestroyWindow(window); }

  HWND window = nullptr;
};

TEST_F(DoEventsThenWaitTest, RunsWhatWaitsThenSleepsUntilTheNextMessageArrives) {
  LatePoster poster{window};
  HANDLE thread = CreateThread(nullptr, 0, &LatePoster::run, &poster, 0, nullptr);
  // Released only once the loop is about to sleep, so the message comes during the wait.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  auto released =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { SetEvent(poster.release); });
  PostMessage(window, kWaiting, 0, 0);

  ui::doEventsThenWait();

  // The lambda uses `poster`, a local, so the connection must end before its event handle is
  // closed.
  QObject::disconnect(released);
  EXPECT_EQ(received, (std::vector<UINT>{kWaiting, kLate}));
  // The thread reads `poster` as well and must have finished before the test returns.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(poster.release);
}

}  // namespace
