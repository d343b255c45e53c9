/*
 * Runs single detector reads on a worker thread and hands each outcome back through a callback.
 * StartSingleRead issues an overlapped device read under lock_ and sets wake_; Execute keeps
 * calling Serve, which waits for the read's event, turns the outcome into status_ and has Deliver
 * run through Synchronize. An exception that leaves this loop is kept in failure_, and from then
 * on StartSingleRead refuses new reads.
 */
#include "engine/XDetector.h"

#include "kernel/Debug.h"
#include "kernel/Synch.h"

namespace controller {

XDetector::XDetector() : Detector(CurrentResolution()) {
  // Auto-reset, so one SetEvent frees one wait in Execute; the event has to exist before Resume
  // lets the thread run.
  wake_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Resume();
}

XDetector::~XDetector() {
  Terminate();
  WaitFor();
  // Closed only after WaitFor, because Execute waits on this handle until it has seen the
  // termination.
  CloseHandle(wake_);
}

void XDetector::SetOnReadComplete(ReadComplete callback) {
  Locked hold(lock_);
  onReadComplete_ = std::move(callback);
}

std::optional<std::string> XDetector::Failure() const {
  Locked hold(lock_);
  return failure_;
}

BYTE XDetector::StartSingleRead(DWORD readId) {
  Locked hold(lock_);
  if (failure_) return ReadFailed;
  current_ = 0;
  ReadRecord& r = records_[0];
  r.point.ID = readId;
  r.point.lSettleMs = SingleReadSettleMs;
  r.point.lAccumMs = static_cast<std::uint32_t>(GetDwell());
  r.bytes = 0;
  if (DeviceIoControl(device_, AcqdrvIoctlDetectorRead, &r.point, sizeof r.point, &r.point, sizeof r.point, &r.bytes,
                      &readBlock_)) {
    // A read that completes at once is reported by the return value 0 alone; Serve delivers only
    // reads marked as pending.
    readPending_ = false;
    return 0;
  }
  lastError_ = GetLastError();
  if (lastError_ != static_cast<DWORD>(ERROR_IO_PENDING)) {
    readPending_ = false;
    return ReadFailed;
  }
  readPending_ = true;
  SetEvent(wake_);
  return ReadPending;
}

void XDetector::Terminate() {
  OutputDebugString("XDetector::Terminate() entry");
  TPostThread::Terminate();
  SetEvent(wake_);
  OutputDebugString("XDetector::Terminate() exit");
}

void XDetector::Execute() {
  try {
    while (!Terminated()) {
      Serve();
      WaitForSingleObject(wake_, WakeIntervalMs);
    }
    OutputDebugString("XDetector::Execute(): Detected termination; aborting IO\n");
    if (device_) CancelIo(device_);
    {
      Locked hold(lock_);
      readPending_ = false;
    }
    OutputDebugString("XDetector::Execute(): executing return\n");
  } catch (const std::exception& error) {
    Locked hold(lock_);
    status_ = ReadFailed;
    failure_ = error.what();
    OutputDebugString((std::string("Exception in Execute method of XDetector: \n") + error.what()).c_str());
  }
}

// Waits for a pending read and delivers it.
void XDetector::Serve() {
  lock_.enter();
  if (!readPending_ || !device_) {
    lock_.leave();
    return;
  }
  // Released before the wait, or SetOnReadComplete and Failure would block for as long as the read
  // takes.
  lock_.leave();
  const DWORD waited = WaitForSingleObject(readBlock_.hEvent, INFINITE);
  if (waited != WAIT_OBJECT_0) {
    Locked hold(lock_);
    readPending_ = false;
    status_ = ReadFailed;
    DbgPrint("XDetector::Execute WaitForSingleObject on detector read returned 0x%lx\n",
             static_cast<unsigned long>(waited));
    return;
  }
  ReadRecord& r = records_[0];
  const BOOL done = GetOverlappedResult(device_, &readBlock_, &r.bytes, TRUE);
  bool deliver;
  {
    Locked hold(lock_);
    readPending_ = false;
    // A short transfer counts as failed too: exactly one whole DataPoint must have arrived.
    status_ = done && r.bytes == sizeof(DataPoint) ? 0 : ReadFailed;
    deliver = static_cast<bool>(onReadComplete_);
  }
  if (deliver) Synchronize([this] { Deliver(); });
}

void XDetector::Deliver() {
  Locked hold(lock_);
  const HRESULT result = status_ == 0 || status_ == 1 ? S_OK : E_UNEXPECTED;
  onReadComplete_(*this, result, records_[current_].point.ID, records_[current_].point.data);
}

}  // namespace controller
