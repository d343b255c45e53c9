/*
 * Runs Execute on a thread of its own and lets that thread hand methods to the thread that created
 * the object, by way of a hidden window. Synchronize sends a message and blocks until the method
 * has run; PostMethod queues the method, posts a message and returns. A posted message may arrive
 * after its object is gone, so the window carries a mark that is checked before the object pointer
 * is used. Where both locks are needed, hwndLock is taken before queueLock_.
 */
#include "engine/PostThread.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "kernel/Clock.h"
#include "kernel/Debug.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"

namespace controller {

namespace {

constexpr LONG_PTR WindowAlive = -1;
// Zero is also what GetWindowLongPtr returns for a window that no longer exists, so such a window
// counts as going too.
constexpr LONG_PTR WindowGoing = 0;

// Guards the validity mark of every hidden window; taken before any queue lock.
CriticalSection& hwndLock() {
  static CriticalSection* lock = new CriticalSection;  // outlives every post thread
  return *lock;
}

bool alive(HWND window) { return GetWindowLongPtr(window, GWLP_USERDATA) != WindowGoing; }

void setMark(HWND window, LONG_PTR mark) {
  Locked hold(hwndLock());
  SetWindowLongPtr(window, GWLP_USERDATA, mark);
}

HWND createHiddenWindow(WNDPROC procedure) {
  WNDCLASS registered{};
  // A class registered under this name with another procedure is replaced, otherwise the new
  // window's messages would go to that procedure.
  if (!GetClassInfo(PostWindowClass, &registered) || registered.lpfnWndProc != procedure) {
    UnregisterClass(PostWindowClass);
    WNDCLASS windowClass{procedure, PostWindowClass};
    RegisterClass(&windowClass);
  }
  HWND window = CreateWindowEx(0, PostWindowClass, "", 0);
  if (!window) {
    char code[9];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(GetLastError()));
    throw std::runtime_error(std::string("TPostThread: Unable to create hidden message window.\nGetLastError: ") +
                             code);
  }
  trace::printf("TPostThread window %lx created\n",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
  return window;
}

}  // namespace

TPostThread::TPostThread(bool createSuspended) {
  window_ = createHiddenWindow(PostThreadWndProc);
  // Window and mark come before the thread, which may run and post before this constructor
  // returns.
  setMark(window_, WindowAlive);
  suspended_ = createSuspended;
  thread_ = CreateThread(nullptr, 0, ThreadProc, this, createSuspended ? CREATE_SUSPENDED : 0, &threadId_);
}

TPostThread::~TPostThread() {
  // A thread that was never resumed cannot end, so waiting for it would hang.
  if (!suspended_) {
    Terminate();
    WaitFor();
  }
  DropQueue();
  // The mark changes before the object's memory goes, so a message still on its way is turned away
  // in TakeEntry.
  setMark(window_, WindowGoing);
  CloseHandle(thread_);
  // Windows lets a window be destroyed only by the thread that created it, so the request is
  // posted to that thread.
  PostMessage(window_, CM_DESTROYWINDOW, 0, 0);
}

DWORD TPostThread::Resume() {
  const DWORD previous = ResumeThread(thread_);
  // ResumeThread returns the former suspend count: 1 means the thread runs now, while 2 would
  // leave it suspended.
  if (previous == 1) suspended_ = false;
  return previous;
}

void TPostThread::EndThread() {
  // The flag is set before resuming, so a suspended thread finds it as soon as it starts.
  Terminate();
  if (suspended_) Resume();
  WaitFor();
}

DWORD TPostThread::WaitFor() {
  // The worker may be blocked in Synchronize, waiting for this very thread. A plain wait would
  // then deadlock, so sent messages are served: PeekMessage delivers them and, with PM_NOREMOVE,
  // leaves posted ones queued.
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
    MSG message;
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
      PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  } else {
    WaitForSingleObject(thread_, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(thread_, &code);
  return code;
}

void TPostThread::Synchronize(const Method& method) {
  // There is one slot for the method and one for its exception, so calls on the same object must
  // not overlap.
  sentException_ = nullptr;
  sentMethod_ = method;
  SendMessage(window_, CM_SENDPROC, 0, reinterpret_cast<LPARAM>(this));
  sentMethod_ = nullptr;
  if (auto raised = std::exchange(sentException_, nullptr)) std::rethrow_exception(raised);
}

bool TPostThread::PostMethod(Method method) {
  Locked hold(queueLock_);
  queue_.push_back(std::move(method));
  // Posting under the lock keeps DropQueue from running between the two steps. If posting fails
  // the entry stays queued, and a later pass can still run it.
  const bool posted = PostMessage(window_, CM_EXECPROC, 0, reinterpret_cast<LPARAM>(this));
  trace::printf("TPostThread::PostMethod %s at %x", posted ? "succeeded" : "failed", GetTickCount());
  return posted;
}

void TPostThread::ProcessMessages() {
  MSG peeked, removed;
  // PeekMessage sees only messages of the calling thread, so this has an effect only on the
  // window's own thread.
  while (PeekMessage(&peeked, window_, CM_EXECPROC, CM_EXECPROC, PM_NOREMOVE) &&
         peeked.lParam == reinterpret_cast<LPARAM>(this)) {
    PeekMessage(&removed, window_, CM_EXECPROC, CM_EXECPROC, PM_REMOVE);
    if (removed.hwnd == peeked.hwnd && removed.lParam == peeked.lParam) {
      OutputDebugString("TPostThread ProcessMessages: PeekMessage removed message from queue and dispatched\n");
      DispatchMessage(&removed);
    } else {
      OutputDebugString("TPostThread destructor: Noremove and remove messages don't match\n");
    }
  }
}

void TPostThread::DoTerminate() {
  if (onTerminate_) Synchronize([this] { onTerminate_(*this); });
}

DWORD TPostThread::ThreadProc(void* parameter) {
  auto* self = static_cast<TPostThread*>(parameter);
  self->Execute();
  // Read before the termination handler runs, so the handler cannot change the exit code;
  // finished_ is set early so that it sees a finished thread.
  const int result = self->returnValue_;
  self->finished_ = true;
  self->DoTerminate();
  return static_cast<DWORD>(result);
}

LRESULT TPostThread::PostThreadWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto handle = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
  auto* self = reinterpret_cast<TPostThread*>(lParam);
  switch (message) {
    case CM_SENDPROC:
      trace::printf("TPostThread::PostThreadWndProc processing CM_SENDPROC hwnd %lx\n", handle);
      // The sender is blocked in SendMessage, so the object is still there and needs no mark
      // check.
      self->RunSentMethod();
      return 0;
    case CM_DESTROYWINDOW:
      trace::printf("TPostThread::PostThreadWndProc processing CM_DESTROYWINDOW hwnd %lx\n", handle);
      DestroyWindow(window);
      return 0;
    case CM_EXECPROC:
      trace::printf("TPostThread::PostThreadWndProc processing CM_EXECPROC hwnd %lx\n", handle);
      RunQueue(window, self);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void TPostThread::RunSentMethod() {
  sentException_ = nullptr;
  if (!sentMethod_) return;
  try {
    sentMethod_();
  } catch (...) { sentException_ = std::current_exception(); }
}

void TPostThread::RunQueue(HWND window, TPostThread* self) {
  Method entry;
  // One pass empties the queue: with three methods posted, the first message may run all three and
  // the other two find nothing. Entries run outside the locks, so a method may itself post.
  while (TakeEntry(window, self, entry)) {
    if (!entry) continue;
    try {
      entry();
    } catch (const std::exception& error) {
      OutputDebugString((std::string("TPostThread WndProc Error: ") + error.what()).c_str());
      // The rest waits for a pass of its own, which is asked for now.
      Locked hold(hwndLock());
      // The entry may have destroyed the object, so the mark is checked again before the queue is
      // touched.
      if (alive(window)) {
        Locked queueHold(self->queueLock_);
        if (!self->queue_.empty()) PostMessage(window, CM_EXECPROC, 0, reinterpret_cast<LPARAM>(self));
      }
      return;
    }
  }
}

// Only the window's mark tells whether `self` still lives; it is read before the queue.
bool TPostThread::TakeEntry(HWND window, TPostThread* self, Method& entry) {
  // Held until the entry is out, so the destructor cannot set its mark and free the queue in
  // between.
  Locked hold(hwndLock());
  if (!alive(window)) {
    OutputDebugString("TPostThread::PostThreadWndProc: bad flag in hwnd\n");
    return false;
  }
  Locked queueHold(self->queueLock_);
  if (self->queue_.empty()) return false;
  entry = std::move(self->queue_.front());
  self->queue_.pop_front();
  return true;
}

void TPostThread::DropQueue() {
  Locked hold(queueLock_);
  queue_.clear();
  MSG message;
  while (PeekMessage(&message, window_, CM_EXECPROC, CM_EXECPROC, PM_NOREMOVE) &&
         message.lParam == reinterpret_cast<LPARAM>(this)) {
    // Only messages for this object are taken out; the loop stops at the first that carries
    // another pointer.
    PeekMessage(&message, window_, CM_EXECPROC, CM_EXECPROC, PM_REMOVE);
    OutputDebugString("TPostThread destructor: PeekMessage removed message from queue of hidden window\n");
  }
}

}  // namespace controller
