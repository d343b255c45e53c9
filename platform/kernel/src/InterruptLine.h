#pragma once
// A board interrupt line connected to a device's service routine. Each assertion
// runs the routine on the line's own thread, under the line's lock, which
// synchronised sections hold as well.
#include <memory>
#include <mutex>

#include "Event.h"
#include "kernel/CDevice.h"
#include "kernel/Handle.h"

namespace kernel::detail {

class InterruptLine {
public:
    // Null with STATUS_INSUFFICIENT_RESOURCES when the line is connected already.
    static std::shared_ptr<InterruptLine> connect(ULONG line, CDevice::ServiceRoutine isr, void* context,
                                                  NTSTATUS& status);
    static void raise(ULONG line);
    ~InterruptLine();

    void disconnect();
    bool synchronize(CDevice::SynchronizeRoutine routine, void* context);

private:
    InterruptLine(ULONG line, CDevice::ServiceRoutine isr, void* context);
    static DWORD serve(void* self);

    const ULONG line_;
    const CDevice::ServiceRoutine isr_;
    void* const context_;
    std::mutex lock_;
    std::shared_ptr<Event> asserted_;
    bool stopping_ = false;  // under the kernel lock
    HANDLE thread_ = nullptr;
};

}  // namespace kernel::detail
