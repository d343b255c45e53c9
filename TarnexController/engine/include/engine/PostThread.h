#pragma once
// A worker thread that delivers its results on the thread that created it: through
// a hidden "PostWndw" window made there, it sends a call and waits for it
// (Synchronize) or queues calls to run when that thread next pumps (PostMethod).
#include <atomic>
#include <deque>
#include <exception>
#include <functional>

#include "engine/CriticalSection.h"
#include "kernel/Thread.h"
#include "kernel/Window.h"

namespace controller {

constexpr UINT CM_SENDPROC = 0x8FFD;
constexpr UINT CM_DESTROYWINDOW = 0x8FFE;
constexpr UINT CM_EXECPROC = 0x8FFF;
inline constexpr const char* PostWindowClass = "PostWndw";

class TPostThread {
 public:
  using Method = std::function<void()>;
  using TerminateCallback = std::function<void(TPostThread&)>;

  // Raises std::runtime_error when the hidden window cannot be made.
  explicit TPostThread(bool createSuspended);
  virtual ~TPostThread();
  TPostThread(const TPostThread&) = delete;
  TPostThread& operator=(const TPostThread&) = delete;

  // The suspend count before the call.
  DWORD Resume();
  void Terminate() { terminated_ = true; }
  // The thread's exit code once it has ended; on the creating thread sends to it run meanwhile.
  DWORD WaitFor();
  // Runs `method` on the creating thread; what it raises is raised here.
  void Synchronize(const Method& method);
  // Queues `method` for the creating thread; false when the notice could not be posted.
  bool PostMethod(Method method);
  // Runs this object's queued calls now (on the creating thread).
  virtual void ProcessMessages();

  void SetOnTerminate(TerminateCallback callback) { onTerminate_ = std::move(callback); }
  bool Terminated() const { return terminated_; }
  bool Suspended() const { return suspended_; }
  bool Finished() const { return finished_; }
  HWND Window() const { return window_; }

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate();
  // Tells the body to end, lets a suspended thread run, and waits; a class that
  // provides the body calls it in its destructor.
  void EndThread();
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  static DWORD ThreadProc(void* parameter);
  static LRESULT PostThreadWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunSentMethod();
  static void RunQueue(HWND window, TPostThread* self);
  static bool TakeEntry(HWND window, TPostThread* self, Method& entry);
  void DropQueue();

  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  std::atomic<bool> terminated_ = false;
  std::atomic<bool> suspended_ = false;
  std::atomic<bool> finished_ = false;
  std::atomic<int> returnValue_ = 0;
  TerminateCallback onTerminate_;
  Method sentMethod_;
  std::exception_ptr sentException_;
  std::deque<Method> queue_;
  CriticalSection queueLock_;
  HWND window_ = nullptr;
};

}  // namespace controller
