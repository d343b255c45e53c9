#pragma once
// The writing end of a mailslot.
#include <memory>
#include <string>

#include "FileObject.h"

namespace kernel::detail {

class MailslotClient final : public FileObject {
 public:
  // Null with ERROR_FILE_NOT_FOUND when the mailslot has no reader.
  static std::shared_ptr<MailslotClient> open(const std::string& name, DWORD& error);
  ~MailslotClient() override;

  DWORD write(const void* buffer, DWORD size, DWORD& bytesWritten) override;

 private:
  MailslotClient(int socket, DWORD maxMessageSize) : socket_(socket), maxMessageSize_(maxMessageSize) {}

  int socket_;
  DWORD maxMessageSize_;
};

}  // namespace kernel::detail
