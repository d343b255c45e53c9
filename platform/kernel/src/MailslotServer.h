#pragma once
// The reading end of a mailslot. A thread of its own moves arriving messages from
// the socket into the queue, so writers never wait on a slow reader.
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileObject.h"

namespace kernel::detail {

class MailslotServer final : public FileObject {
 public:
  // Null with `error` set when the name has a reader already or the runtime
  // folder cannot be used.
  static std::shared_ptr<MailslotServer> create(const std::string& name, DWORD maxMessageSize, DWORD readTimeout,
                                                DWORD& error);
  ~MailslotServer() override;

  DWORD read(void* buffer, DWORD size, DWORD& bytesRead) override;
  bool signalledFor(DWORD threadId, std::uint32_t mark) override;

  // Lock held.
  void info(DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount, DWORD* readTimeout);
  DWORD lastSender() const { return lastSender_; }

 private:
  struct Message {
    std::vector<unsigned char> bytes;
    DWORD sender;
  };

  MailslotServer(int folder, int lock, int socket, int stop, std::string socketFile, DWORD maxMessageSize,
                 DWORD readTimeout);
  // Moves what has arrived into the queue. Lock held.
  void drain();
  void receiveLoop();

  int folder_;
  int lock_;
  int socket_;
  int stop_;
  std::string socketFile_;
  DWORD maxMessageSize_;
  DWORD readTimeout_;
  std::deque<Message> messages_;
  DWORD lastSender_ = 0;
  std::thread receiver_;
};

}  // namespace kernel::detail
