/*
 * Lets the communication server talk to an in-process simulator as if it were a network
 * connection. An attachment registers a simulator under an address in a process-wide table;
 * connecting looks it up there and wraps a new session in a channel. Reads move due answers from
 * the session into a buffer and hand them out in pieces.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "Channel.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace motion {

namespace {

struct Attachments {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<Sim6K4>> byAddress;
};

// A local static is built on first use, so attachments made during static initialisation find the
// table ready.
Attachments& attachments() {
  static Attachments table;
  return table;
}

class SimChannel : public Channel {
 public:
  SimChannel(std::shared_ptr<Sim6K4> simulator, std::shared_ptr<SimSession> session)
      : simulator_(std::move(simulator)), session_(std::move(session)) {}

  short send(std::string_view text) override {
    if (session_->closed()) return kConnectionShutDown;
    session_->receive(text);
    return kNetOk;
  }

  std::string receive(std::uint32_t wait) override {
    std::unique_lock guard(readLock_);
    if (unread_.empty()) unread_ = session_->takeDue();
    auto due = session_->nextDue();
    if (unread_.empty() && due) {
      // The lock is released for the sleep so that discard() and other readers aren't held up.
      guard.unlock();
      std::uint64_t now = GetTickCount64();
      // The inner min keeps the unsigned difference from wrapping when the answer is already due.
      // With due 1050, now 1000 and wait 20 it sleeps 20 ms and may return nothing.
      Sleep(static_cast<DWORD>(std::min<std::uint64_t>(*due - std::min(*due, now), wait)));
      guard.lock();
      unread_ += session_->takeDue();
    }
    std::size_t count = std::min(unread_.size(), kMaxRead);
    std::string text = unread_.substr(0, count);
    unread_.erase(0, count);
    return text;
  }

  void discard() override {
    std::lock_guard guard(readLock_);
    unread_.clear();
    // Takes only what is due by now; a delayed answer still arrives later.
    session_->takeDue();
  }

  std::vector<std::uint8_t> fetchStatus() override {
    if (session_->closed()) return {};
    return simulator_->statusBlock();
  }

  bool down() const override { return session_->closed(); }

 private:
  // Keeps the simulator alive after it is detached, since its destructor would close the session.
  std::shared_ptr<Sim6K4> simulator_;
  std::shared_ptr<SimSession> session_;
  std::mutex readLock_;
  std::string unread_;
};

}  // namespace

SimAttachment::SimAttachment(std::string address, std::shared_ptr<Sim6K4> simulator) : address_(std::move(address)) {
  std::lock_guard guard(attachments().lock);
  // Attaching to an address already in use replaces the simulator there; open channels keep the
  // old one.
  attachments().byAddress[address_] = std::move(simulator);
}

SimAttachment::~SimAttachment() {
  std::lock_guard guard(attachments().lock);
  attachments().byAddress.erase(address_);
}

std::shared_ptr<Sim6K4> attachedSimulator(const std::string& address) {
  std::lock_guard guard(attachments().lock);
  auto found = attachments().byAddress.find(address);
  return found == attachments().byAddress.end() ? nullptr : found->second;
}

std::unique_ptr<Channel> openSimChannel(std::shared_ptr<Sim6K4> simulator, short& status) {
  auto session = simulator->connect();
  if (!session) {
    status = kCommandSocketFailed;
    return nullptr;
  }
  status = kNetOk;
  return std::make_unique<SimChannel>(std::move(simulator), std::move(session));
}

}  // namespace motion
