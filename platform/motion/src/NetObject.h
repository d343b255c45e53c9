#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "Channel.h"
#include "interfaces/Com6srv.h"

namespace motion {

// One connection to a controller, served as INet. Safe from any thread: the lock guards
// the members and is never held while a read waits.
class NetObject : public com::Object<INetImpl<NetObject>, com::SupportsErrorInfo<INet>> {
 public:
  TARNEX_DECL_INET

  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) {
    return com::boundary(iid, "Com6srv.Net", std::forward<Body>(body));
  }

 private:
  std::shared_ptr<Channel> channel();
  // Fetches a block into block_; a status for RequestFastStatus.
  SHORT fetch(const std::shared_ptr<Channel>& channel);

  std::mutex lock_;
  std::shared_ptr<Channel> channel_;
  bool updates_ = false;
  SHORT period_ = 0;
  std::vector<std::uint8_t> block_;
  std::uint64_t blockTime_ = 0;
};

}  // namespace motion
