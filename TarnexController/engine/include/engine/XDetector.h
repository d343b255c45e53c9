#pragma once
// The idle single reader: the worker that exists outside accumulations. It takes the
// single reads the controller starts and hands each result to the controller's
// thread through a send.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Detector.h"

namespace controller {

class XDetector final : public Detector {
 public:
  // Sender, result (S_OK or E_UNEXPECTED), read identifier and the 128 counts, valid during the call.
  using ReadComplete = std::function<void(XDetector&, HRESULT, DWORD, const std::uint16_t*)>;

  XDetector();
  ~XDetector() override;

  void SetOnReadComplete(ReadComplete callback);
  // ReadPending or ReadFailed; ReadFailed also once the reader has ended on an error.
  BYTE StartSingleRead(DWORD readId);
  // The error that ended the reader's thread; no reads are delivered after it.
  std::optional<std::string> Failure() const;
  void Terminate();

 protected:
  void Execute() override;

 private:
  void Serve();
  void Deliver();

  static constexpr ULONG SingleReadSettleMs = 5;
  static constexpr DWORD WakeIntervalMs = 2000;

  ReadComplete onReadComplete_;
  mutable CriticalSection lock_;
  HANDLE wake_ = nullptr;
  bool readPending_ = false;
  std::optional<std::string> failure_;
};

}  // namespace controller
