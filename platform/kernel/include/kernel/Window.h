#pragma once
// Hidden windows and the message queue of each thread. A window belongs to the
// thread that made it; posted messages wait in that thread's queue until it peeks
// and dispatches them, sent messages run on that thread while it peeks, pumps or
// waits on a send of its own. Windows here only receive messages: they have no
// geometry, parent or menu, and are destroyed with their thread.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "kernel/Handle.h"

struct HWND__;
using HWND = HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ATOM = WORD;
using UINT_PTR = std::uintptr_t;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR timerId, DWORD tickCount);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

struct WNDCLASS {
  WNDPROC lpfnWndProc;
  const char* lpszClassName;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int GWLP_USERDATA = -21;

constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_ALLINPUT = 0x04FF;

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// A posted-message queue holds at most this many messages.
constexpr std::size_t MESSAGE_QUEUE_LIMIT = 10000;
// A process has at most this many windows.
constexpr std::size_t WINDOW_LIMIT = 10000;

// Class names compare without regard to case. A class with windows cannot be
// unregistered.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className);
BOOL GetClassInfo(const char* className, WNDCLASS* windowClass);

// Fails with ERROR_NOT_ENOUGH_QUOTA when the process has WINDOW_LIMIT windows.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style);
// Only the owning thread may destroy a window, also from inside its own window
// procedure; messages still posted to it are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND window, int index);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fails with ERROR_NOT_ENOUGH_QUOTA when the window's queue is full.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure on the window's thread and returns its result; while
// it waits, the caller runs the messages other threads send to it. 0 when the
// window or its thread goes away first.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the messages sent to this thread, then looks for a posted one: for `window`
// (null: any window of the thread) with a number in the filter range (0, 0: any).
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* message);
// Like WaitForMultipleObjects, and also ends with WAIT_OBJECT_0 + count when the
// thread's queue holds input of the kinds in `wakeMask`. Waiting for all objects
// is not offered here.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Called, on the posting or sending thread, each time a message arrives for the
// calling thread; lets another event loop (Qt's) know that it should pump.
void SetMessageQueueWakeHandler(std::function<void()> handler);
// The calling thread's other event loop is about to block until the wake handler
// wakes it (TRUE), or is awake again (FALSE); a virtual clock does not wait for the
// thread meanwhile. Input already waiting in the queue keeps the thread awake.
void SetMessageQueueIdle(BOOL idle);

// Timers on the kernel clock. Every `elapse` ms (kept within USER_TIMER_MINIMUM and
// USER_TIMER_MAXIMUM) the timer's WM_TIMER (wParam the timer id, lParam the procedure)
// becomes due in the queue of the calling thread; PeekMessage hands it out after
// the posted messages, one at a time however many periods passed. DispatchMessage
// calls the timer's procedure, when it has one, instead of the window procedure.
// A window timer (the window must be the calling thread's) is known by its window
// and id, and setting it again restarts it; the result is then nonzero. Without a
// window the timer is the thread's: a new one gets a fresh id, which is returned,
// unless `id` names a thread timer to restart. 0 on failure, with the error set.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
// Stops the timer and takes back its WM_TIMER still due; FALSE when there is no such timer.
BOOL KillTimer(HWND window, UINT_PTR id);
