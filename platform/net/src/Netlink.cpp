// The IP helper functions over rtnetlink: a route lookup, a neighbour dump and a
// permanent neighbour entry.
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "net/IpHelper.h"

namespace net {
namespace {

// A request: the netlink header, a family message and attributes.
class Request {
 public:
  // The message length stays 0 here, since attributes added later still make the message longer.
  Request(std::uint16_t type, std::uint16_t flags, const void* body, std::size_t size) {
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
    header.nlmsg_seq = 1;
    append(&header, sizeof header);
    append(body, size);
  }
  // The length in the attribute's header leaves out the padding: a 6-byte hardware address gives 4
  // + 6 = 10, while the buffer grows by 12.
  void attribute(std::uint16_t type, const void* data, std::size_t size) {
    rtattr attribute{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    append(&attribute, sizeof attribute);
    append(data, size);
  }
  // Fills in the total length, so it has to be called after the last attribute. A neighbour entry
  // with a 6-byte hardware address comes to 16 + 12 + 8 + 12 = 48 bytes.
  std::vector<char>& bytes() {
    reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    return bytes_;
  }

 private:
  void append(const void* data, std::size_t size) {
    const char* from = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), from, from + size);
    // Netlink expects the next part on a 4-byte boundary; resize fills the gap with zeros.
    bytes_.resize(NLMSG_ALIGN(bytes_.size()));
  }
  std::vector<char> bytes_;
};

// Sends the request and hands each answer message to `onMessage` until the kernel is
// done; an errno value, 0 on success.
int transact(Request& request, const std::function<void(const nlmsghdr&)>& onMessage) {
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return errno;
  auto& bytes = request.bytes();
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  int result = 0;
  if (::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    // Kept before the close below, which may change errno.
    result = errno;
  } else {
    // One recv may bring several messages, which the inner loop walks through; a long dump takes
    // several recv calls.
    std::vector<char> buffer(32768);
    for (bool done = false; !done;) {
      ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) {
        result = got < 0 ? errno : EIO;
        break;
      }
      std::size_t size = static_cast<std::size_t>(got);
      for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
        const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data() + at);
        // A length shorter than the header would keep the walk from advancing properly, and one
        // past the received bytes would read stale buffer content.
        if (message->nlmsg_len < sizeof(nlmsghdr) || at + message->nlmsg_len > size) break;
        if (message->nlmsg_type == NLMSG_DONE) {
          done = true;
        } else if (message->nlmsg_type == NLMSG_ERROR) {
          // The kernel sends a negated errno value here, or 0 as a plain acknowledgement: -EPERM
          // becomes EPERM, and 0 ends the exchange as a success.
          result = -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
          done = true;
        } else {
          onMessage(*message);
          // Parts of a dump carry NLM_F_MULTI and are closed by NLMSG_DONE. A route answer stands
          // alone, and another recv after it would block.
          if (!(message->nlmsg_flags & NLM_F_MULTI)) done = true;
        }
        at += NLMSG_ALIGN(message->nlmsg_len);
      }
    }
  }
  ::close(fd);
  return result;
}

// Calls `onAttribute` for each attribute after a family message of `size` bytes.
void forAttributes(const nlmsghdr& message, std::size_t size,
                   const std::function<void(const rtattr&, const void*, std::size_t)>& onAttribute) {
  // The bytes left after both headers: for a route message that is its length minus 16 + 12.
  // RTA_NEXT lowers the count as it advances, and RTA_OK ends the loop when no whole attribute is
  // left.
  int left = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(size));
  for (auto* attribute =
           reinterpret_cast<const rtattr*>(static_cast<const char*>(NLMSG_DATA(&message)) + NLMSG_ALIGN(size));
       RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left))
    onAttribute(*attribute, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
}

// The state is a set of bits, so a permanent entry is static whatever else is set. Reachable and
// stale entries, among others, fall through to dynamic.
DWORD typeOfState(std::uint16_t state) {
  if (state & (NUD_PERMANENT | NUD_NOARP)) return MIB_IPNET_TYPE_STATIC;
  if (state & (NUD_INCOMPLETE | NUD_FAILED)) return MIB_IPNET_TYPE_INVALID;
  return MIB_IPNET_TYPE_DYNAMIC;
}

}  // namespace

// Asks the kernel for the route to this one address and takes the outgoing interface from the
// answer. The index is left untouched when the answer names none, and the result is then
// ERROR_NETWORK_UNREACHABLE.
DWORD NetlinkIpHelper::bestInterface(IPAddr destination, DWORD& index) {
  rtmsg route{};
  route.rtm_family = AF_INET;
  route.rtm_dst_len = 32;
  Request request(RTM_GETROUTE, 0, &route, sizeof route);
  request.attribute(RTA_DST, &destination, sizeof destination);
  bool found = false;
  int error = transact(request, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWROUTE) return;
    forAttributes(message, sizeof(rtmsg), [&](const rtattr& attribute, const void* data, std::size_t size) {
      if (attribute.rta_type == RTA_OIF && size == sizeof(std::uint32_t)) {
        std::memcpy(&index, data, size);
        found = true;
      }
    });
  });
  if (error) return errorOfErrno(error);
  return found ? ERROR_SUCCESS : ERROR_NETWORK_UNREACHABLE;
}

// Appends to `rows` without clearing it, and may leave some rows there when the dump fails midway.
// A neighbour without a hardware address, such as one still being resolved, keeps length 0.
DWORD NetlinkIpHelper::table(std::vector<MIB_IPNETROW>& rows) {
  ndmsg neighbour{};
  neighbour.ndm_family = AF_INET;
  Request request(RTM_GETNEIGH, NLM_F_DUMP, &neighbour, sizeof neighbour);
  int error = transact(request, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWNEIGH) return;
    const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(&message));
    MIB_IPNETROW row{static_cast<DWORD>(entry->ndm_ifindex), 0, {}, 0, typeOfState(entry->ndm_state)};
    forAttributes(message, sizeof(ndmsg), [&](const rtattr& attribute, const void* data, std::size_t size) {
      if (attribute.rta_type == NDA_DST && size == sizeof row.dwAddr) std::memcpy(&row.dwAddr, data, size);
      if (attribute.rta_type == NDA_LLADDR) {
        // Hardware addresses may be longer than the row's array; a 20-byte one is cut to its first
        // 8.
        row.dwPhysAddrLen = static_cast<DWORD>(std::min<std::size_t>(size, MAXLEN_PHYSADDR));
        std::memcpy(row.bPhysAddr, data, row.dwPhysAddrLen);
      }
    });
    rows.push_back(row);
  });
  return errorOfErrno(error);
}

DWORD NetlinkIpHelper::createEntry(const MIB_IPNETROW& row) {
  ndmsg neighbour{};
  neighbour.ndm_family = AF_INET;
  neighbour.ndm_ifindex = static_cast<int>(row.dwIndex);
  neighbour.ndm_state = NUD_PERMANENT;
  // NLM_F_REPLACE lets an existing entry for the address be overwritten instead of failing with
  // EEXIST. NLM_F_ACK makes the kernel answer a success too, which transact() waits for.
  Request request(RTM_NEWNEIGH, NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE, &neighbour, sizeof neighbour);
  request.attribute(NDA_DST, &row.dwAddr, sizeof row.dwAddr);
  request.attribute(NDA_LLADDR, row.bPhysAddr, row.dwPhysAddrLen);
  return errorOfErrno(transact(request, [](const nlmsghdr&) {}));
}

}  // namespace net
