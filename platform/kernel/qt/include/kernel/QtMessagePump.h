#pragma once
// Pumps the message queue of the thread that makes it from that thread's Qt event loop:
// messages posted or sent to the thread's windows run while Qt runs its loop. While Qt
// blocks for events, a virtual clock does not wait for the thread.
#include <QObject>
#include <memory>

namespace kernel {

class QtMessagePump : public QObject {
 public:
  explicit QtMessagePump(QObject* parent = nullptr);
  ~QtMessagePump() override;
  QtMessagePump(const QtMessagePump&) = delete;
  QtMessagePump& operator=(const QtMessagePump&) = delete;

  // Runs every message waiting for this thread.
  void pump();

 private:
  struct Relay;
  std::shared_ptr<Relay> relay_;
};

}  // namespace kernel
