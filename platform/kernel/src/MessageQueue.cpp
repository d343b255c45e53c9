#include "MessageQueue.h"

#include "Wait.h"
#include "WindowTable.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace kernel::detail {

namespace {

void complete(SentMessage& message, LRESULT result) {
    message.result = result;
    message.done = true;
    Engine::instance().wake(*message.sender);
}

bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window && message.hwnd != window)
        return false;
    return (filterMin == 0 && filterMax == 0) || (message.message >= filterMin && message.message <= filterMax);
}

}  // namespace

MessageQueue& MessageQueue::of(ThreadState& thread) {
    if (!thread.queue)
        thread.queue = std::make_shared<MessageQueue>(thread);
    return *thread.queue;
}

void MessageQueue::wakeOwner() {
    if (!owner_.running)
        Engine::instance().wake(owner_);
}

DWORD MessageQueue::post(const MSG& message) {
    if (closed_)
        return ERROR_INVALID_WINDOW_HANDLE;
    if (posted_.size() >= MESSAGE_QUEUE_LIMIT)
        return ERROR_NOT_ENOUGH_QUOTA;
    posted_.push_back(message);
    wakeOwner();
    return 0;
}

bool MessageQueue::send(const std::shared_ptr<SentMessage>& message) {
    if (closed_)
        return false;
    sent_.push_back(message);
    wakeOwner();
    return true;
}

bool MessageQueue::hasInput(DWORD wakeMask) const {
    return ((wakeMask & QS_SENDMESSAGE) && !sent_.empty()) ||
           ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !posted_.empty());
}

std::optional<MSG> MessageQueue::peek(HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (matches(*it, window, filterMin, filterMax)) {
            MSG message = *it;
            if (remove)
                posted_.erase(it);
            return message;
        }
    }
    return std::nullopt;
}

void MessageQueue::dropMessagesFor(HWND window) {
    std::erase_if(posted_, [window](const MSG& message) { return message.hwnd == window; });
}

bool MessageQueue::runOneSend(std::unique_lock<std::mutex>& lock) {
    if (sent_.empty())
        return false;
    auto message = sent_.front();
    sent_.pop_front();
    auto window = WindowTable::instance().find(message->message.hwnd);
    if (!window) {
        complete(*message, 0);
        return true;
    }
    LRESULT result = 0;
    lock.unlock();
    try {
        const MSG& m = message->message;
        result = window->procedure(m.hwnd, m.message, m.wParam, m.lParam);
    } catch (...) {
        lock.lock();
        complete(*message, 0);
        throw;
    }
    lock.lock();
    complete(*message, result);
    return true;
}

void MessageQueue::shutdown() {
    std::lock_guard lock(Engine::instance().mutex());
    closed_ = true;
    WindowTable::instance().destroyAllOf(owner_);
    for (auto& message : sent_)
        complete(*message, 0);
    sent_.clear();
    posted_.clear();
    wakeHandler_ = nullptr;
}

}  // namespace kernel::detail

using namespace kernel::detail;

namespace {

// Runs `f` (lock held) on the window's queue, then the queue's wake handler
// without the lock.
template <class F>
bool deliver(const std::shared_ptr<Window>& window, F&& f) {
    std::function<void()> wake;
    bool delivered;
    {
        std::lock_guard lock(Engine::instance().mutex());
        delivered = f(*window->queue);
        if (delivered)
            wake = window->queue->wakeHandler();
    }
    if (wake)
        wake();
    return delivered;
}

std::shared_ptr<Window> findWindow(HWND handle) {
    std::lock_guard lock(Engine::instance().mutex());
    auto window = WindowTable::instance().find(handle);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

}  // namespace

BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto window = findWindow(handle);
    if (!window)
        return FALSE;
    DWORD error = 0;
    const MSG posted{handle, message, wParam, lParam, GetTickCount()};
    if (!deliver(window, [&](MessageQueue& queue) { return (error = queue.post(posted)) == 0; })) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    auto window = findWindow(handle);
    if (!window)
        return 0;
    if (window->owner == &self)
        return window->procedure(handle, message, wParam, lParam);

    auto sent = std::make_shared<SentMessage>(SentMessage{{handle, message, wParam, lParam, GetTickCount()}, 0, false, &self});
    if (!deliver(window, [&](MessageQueue& queue) { return queue.send(sent); }))
        return 0;
    std::unique_lock lock(engine.mutex());
    auto& own = MessageQueue::of(self);
    while (!sent->done) {
        if (!own.runOneSend(lock))
            engine.block(lock, self, std::nullopt);
    }
    return sent->result;
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::unique_lock lock(engine.mutex());
    auto& queue = MessageQueue::of(self);
    while (queue.runOneSend(lock)) {
    }
    auto found = queue.peek(window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
    if (!found)
        return FALSE;
    if (message)
        *message = *found;
    return TRUE;
}

LRESULT DispatchMessage(const MSG* message) {
    if (!message)
        return 0;
    auto& self = Engine::instance().current();
    auto window = findWindow(message->hwnd);
    if (!window || window->owner != &self)
        return 0;
    return window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    if (waitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto& self = Engine::instance().current();
    return waitForHandles(count, handles, false, milliseconds,
                          [&] { return MessageQueue::of(self).hasInput(wakeMask); });
}

void SetMessageQueueWakeHandler(std::function<void()> handler) {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::lock_guard lock(engine.mutex());
    MessageQueue::of(self).setWakeHandler(std::move(handler));
}
