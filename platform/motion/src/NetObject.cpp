/*
 * Connects to a controller by dotted address, through an attached simulator when one has that
 * address and over TCP otherwise, and passes text and status blocks between the caller and the
 * channel. Calls that use the channel take their own shared pointer to it, so a connect in the
 * meantime doesn't destroy it under them. The last status block is cached and fetched again when
 * stale.
 */
#include "NetObject.h"

#include <arpa/inet.h>

#include <charconv>

#include "kernel/Clock.h"

namespace motion {

namespace {

// Four decimal numbers 0..255 joined by ".", nothing else.
bool parseAddress(std::string_view text, in_addr& address) {
  std::uint32_t bytes = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
    unsigned value = 256;
    // At most three digits are read, so in 1234 the 4 stands where a dot or the end must be and
    // the address is refused.
    auto [end, error] = std::from_chars(text.data(), text.data() + std::min<std::size_t>(text.size(), 3), value);
    if (error != std::errc() || value > 255) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    bytes = bytes << 8 | value;
  }
  address.s_addr = htonl(bytes);
  return text.empty();
}

}  // namespace

std::shared_ptr<Channel> NetObject::channel() {
  std::lock_guard guard(lock_);
  return channel_;
}

SHORT NetObject::connect(std::string_view Address) {
  in_addr address{};
  if (!parseAddress(Address, address)) return kInvalidParameter;
  short status = kNetOk;
  std::shared_ptr<Channel> opened;
  if (auto simulator = attachedSimulator(std::string(Address)))
    opened = openSimChannel(std::move(simulator), status);
  else
    opened = openTcpChannel(address, controllerPort(), status);
  // Locked only once the attempt to open is over, so other calls aren't held up by it. A failed
  // attempt leaves channel_ null, so the former connection is given up too.
  std::lock_guard guard(lock_);
  channel_ = std::move(opened);
  block_.clear();
  return status;
}

void NetObject::flush() {
  if (auto link = channel()) link->discard();
}

SHORT NetObject::write(std::string_view Command) {
  auto link = channel();
  return link ? link->send(Command) : SHORT(kNotConnected);
}

com::Bstr NetObject::read() {
  auto link = channel();
  return com::Bstr(link ? link->receive(kReadWait) : std::string());
}

bool NetObject::isDisconnected() {
  auto link = channel();
  return !link || link->down();
}

SHORT NetObject::fetch(const std::shared_ptr<Channel>& link) {
  if (!link) return kNotConnected;
  auto block = link->fetchStatus();
  if (block.empty()) return link->down() ? kConnectionShutDown : kStatusSocketFailed;
  std::lock_guard guard(lock_);
  block_ = std::move(block);
  blockTime_ = GetTickCount64();
  return kNetOk;
}

SHORT NetObject::requestFastStatus() { return fetch(channel()); }

com::Variant NetObject::fastStatus() {
  std::shared_ptr<Channel> link;
  bool stale;
  {
    std::lock_guard guard(lock_);
    link = channel_;
    // With updates on and a period of 100, a block taken at 1000 is refetched from 1100 on; a
    // period of 0 or less refetches on each call. With updates off a cached block counts as fresh
    // whatever its age.
    stale = block_.empty() || (updates_ && GetTickCount64() - blockTime_ >= std::uint64_t(std::max<SHORT>(period_, 0)));
  }
  // The status is ignored: after a failed fetch an older block, if there is one, is still
  // returned.
  if (stale) fetch(link);
  std::lock_guard guard(lock_);
  if (block_.empty()) return {};
  auto array = com::SafeArray::vector(VT_UI1, static_cast<ULONG>(block_.size()));
  void* data = nullptr;
  SafeArrayAccessData(array.get(), &data);
  std::copy(block_.begin(), block_.end(), static_cast<std::uint8_t*>(data));
  SafeArrayUnaccessData(array.get());
  return com::Variant::fromArray(array.Detach());
}

void NetObject::setStatusUpdates(bool On) {
  std::lock_guard guard(lock_);
  updates_ = On;
}

void NetObject::setStatusPeriod(SHORT Milliseconds) {
  std::lock_guard guard(lock_);
  period_ = Milliseconds;
}

}  // namespace motion
