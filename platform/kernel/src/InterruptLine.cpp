#include "InterruptLine.h"

#include <map>
#include <utility>

#include "Wait.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"

namespace kernel::detail {

namespace {

std::mutex linesLock;
std::map<ULONG, std::weak_ptr<InterruptLine>> lines;

}  // namespace

std::shared_ptr<InterruptLine> InterruptLine::connect(ULONG line, CDevice::ServiceRoutine isr, void* context,
                                                      NTSTATUS& status) {
    std::lock_guard lock(linesLock);
    if (!lines[line].expired()) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        return nullptr;
    }
    std::shared_ptr<InterruptLine> connected(new InterruptLine(line, isr, context));
    connected->thread_ = CreateThread(nullptr, 0, serve, connected.get(), 0, nullptr);
    lines[line] = connected;
    status = STATUS_SUCCESS;
    return connected;
}

InterruptLine::InterruptLine(ULONG line, CDevice::ServiceRoutine isr, void* context)
    : line_(line), isr_(isr), context_(context), asserted_(std::make_shared<Event>(false, false)) {}

InterruptLine::~InterruptLine() { disconnect(); }

void InterruptLine::raise(ULONG line) {
    std::shared_ptr<InterruptLine> connected;
    {
        std::lock_guard lock(linesLock);
        auto it = lines.find(line);
        if (it != lines.end())
            connected = it->second.lock();
    }
    if (!connected)
        return;
    std::lock_guard lock(Engine::instance().mutex());
    connected->asserted_->set();
}

DWORD InterruptLine::serve(void* parameter) {
    auto* self = static_cast<InterruptLine*>(parameter);
    for (;;) {
        waitForObjects({self->asserted_}, false, INFINITE);
        {
            std::lock_guard lock(Engine::instance().mutex());
            if (self->stopping_)
                return 0;
        }
        std::lock_guard lock(self->lock_);
        self->isr_(self->context_);
    }
}

void InterruptLine::disconnect() {
    {
        std::lock_guard lock(linesLock);
        auto it = lines.find(line_);
        if (it != lines.end() && (it->second.expired() || it->second.lock().get() == this))
            lines.erase(it);
    }
    if (!thread_)
        return;
    {
        std::lock_guard lock(Engine::instance().mutex());
        stopping_ = true;
        asserted_->set();
    }
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(std::exchange(thread_, nullptr));
}

bool InterruptLine::synchronize(CDevice::SynchronizeRoutine routine, void* context) {
    std::lock_guard lock(lock_);
    return routine(context);
}

}  // namespace kernel::detail
