// Post-and-pump round trips through a hidden window, on one thread and across two.
#include <benchmark/benchmark.h>

#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/Window.h"

namespace {

LRESULT count(HWND window, UINT, WPARAM, LPARAM) {
  // The window's user data holds the address of its counter, so the counter must outlive the
  // window.
  ++*reinterpret_cast<long*>(GetWindowLongPtr(window, GWLP_USERDATA));
  return 0;
}

HWND makeWindow(long& counter) {
  // Function statics register the class once per process, even though both benchmarks and the
  // worker thread call this.
  static const WNDCLASS windowClass{count, "BenchWindow"};
  static const ATOM registered = RegisterClass(&windowClass);
  (void)registered;
  HWND window = CreateWindowEx(0, "BenchWindow", "", 0);
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&counter));
  return window;
}

void BM_PostAndPump(benchmark::State& state) {
  long delivered = 0;
  HWND window = makeWindow(delivered);
  MSG message;
  for (auto _ : state) {
    PostMessage(window, WM_USER, 0, 0);
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }
  DestroyWindow(window);
  state.SetItemsProcessed(delivered);
  state.SetLabel("goal <= 2 us a round trip");
}
BENCHMARK(BM_PostAndPump);

// The benchmark's thread sends to the window of a worker, which serves sends
// while it waits to be told to stop.
struct Worker {
  long delivered = 0;
  HWND window = nullptr;
  // Both events are manual-reset and start unsignalled.
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
};

DWORD serveSends(void* parameter) {
  auto* worker = static_cast<Worker*>(parameter);
  // The window must be created here: sends are served by the thread that owns it.
  worker->window = makeWindow(worker->delivered);
  SetEvent(worker->ready);
  MSG message;
  // WAIT_OBJECT_0 means stop, and a waiting send gives another result; PeekMessage then runs the
  // window procedure for it, though it removes no posted message.
  while (MsgWaitForMultipleObjects(1, &worker->stop, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0)
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  return 0;
}

void BM_SendAcrossThreads(benchmark::State& state) {
  Worker worker;
  HANDLE thread = CreateThread(nullptr, 0, serveSends, &worker, 0, nullptr);
  WaitForSingleObject(worker.ready, INFINITE);
  for (auto _ : state) SendMessage(worker.window, WM_USER, 0, 0);
  SetEvent(worker.stop);
  // The worker uses this stack frame and writes delivered, so it must end before the handles close
  // and the count is read.
  WaitForSingleObject(thread, INFINITE);
  for (HANDLE handle : {thread, worker.ready, worker.stop}) CloseHandle(handle);
  state.SetItemsProcessed(worker.delivered);
  state.SetLabel("goal <= 100 us a send (two thread wake-ups)");
}
// Wall time, since this thread sleeps while the worker runs.
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

}  // namespace
