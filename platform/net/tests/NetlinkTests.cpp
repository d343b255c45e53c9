// The netlink helper in a private network namespace: an interface of its own (a dummy, or a
// bridge without ports) with 192.0.2.1/24, no packet sent. Skipped where namespaces are refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/FakeIpHelper.h"
#include "net/IpHelper.h"

namespace {

// One netlink request with its attributes, nested ones included; true when acknowledged.
class Setup {
 public:
  // The default flags create something new and fail if it already exists; changing an existing
  // interface passes 0 instead. NLM_F_ACK is set in both cases, because run() waits for an answer.
  Setup(std::uint16_t type, const void* body, std::size_t size, std::uint16_t flags = NLM_F_CREATE | NLM_F_EXCL) {
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    append(&header, sizeof header);
    append(body, size);
  }
  // Starts a nested attribute and returns its offset for close(). An offset stays valid when the
  // buffer moves as it grows, which a pointer would not.
  std::size_t open(std::uint16_t type) {
    std::size_t at = bytes_.size();
    attribute(type, nullptr, 0);
    return at;
  }
  // Stretches the outer attribute over everything added since open(). For the kind "dummy" that is
  // 4 bytes of its own header plus 4 + 5 padded to 12, so 16.
  void close(std::size_t at) { reinterpret_cast<rtattr*>(&bytes_[at])->rta_len = std::uint16_t(bytes_.size() - at); }
  void attribute(std::uint16_t type, const void* data, std::size_t size) {
    rtattr head{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    append(&head, sizeof head);
    append(data, size);
  }
  bool run() {
    reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_len = std::uint32_t(bytes_.size());
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    char answer[4096];
    // The first answer decides: with an acknowledgement asked for, it carries an error field that
    // is 0 on success.
    bool done = fd >= 0 && ::send(fd, bytes_.data(), bytes_.size(), 0) > 0 &&
                ::recv(fd, answer, sizeof answer, 0) > 0 &&
                static_cast<nlmsgerr*>(NLMSG_DATA(reinterpret_cast<nlmsghdr*>(answer)))->error == 0;
    ::close(fd);
    return done;
  }

 private:
  void append(const void* data, std::size_t size) {
    // open() passes a null pointer with size 0, so there is nothing to copy then.
    if (size) bytes_.insert(bytes_.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    bytes_.resize(NLMSG_ALIGN(bytes_.size()));
  }
  std::vector<char> bytes_;
};

bool addInterface(const char* kind) {
  ifinfomsg link{};
  Setup add(RTM_NEWLINK, &link, sizeof link);
  // The 5 bytes include the terminating null of the name.
  add.attribute(IFLA_IFNAME, "tnx0", 5);
  std::size_t info = add.open(IFLA_LINKINFO);
  add.attribute(IFLA_INFO_KIND, kind, std::strlen(kind));
  add.close(info);
  return add.run();
}

// An interface "tnx0", up, holding 192.0.2.1/24; its index, or 0.
unsigned makeInterface() {
  // Either kind will do, since no packet has to leave; the bridge is tried when the kernel refuses
  // a dummy.
  if (!addInterface("dummy") && !addInterface("bridge")) return 0;
  unsigned index = if_nametoindex("tnx0");
  ifinfomsg up{};
  up.ifi_index = int(index);
  up.ifi_flags = IFF_UP;
  // The mask of flags to change: the other flags of the interface stay as they are.
  up.ifi_change = IFF_UP;
  Setup raise(RTM_NEWLINK, &up, sizeof up, 0);
  ifaddrmsg address{AF_INET, 24, 0, 0, index};
  Setup assign(RTM_NEWADDR, &address, sizeof address);
  in_addr ip{};
  inet_pton(AF_INET, "192.0.2.1", &ip);
  assign.attribute(IFA_LOCAL, &ip, sizeof ip);
  assign.attribute(IFA_ADDRESS, &ip, sizeof ip);
  return raise.run() && assign.run() ? index : 0;
}

// Cannot be undone within the process, as the permitted set loses the capability too. It is
// therefore called in the forked child, and the test process keeps its own capabilities.
void dropNetAdmin() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface splits the capabilities over two 32-bit words, so the call fills
  // two elements.
  __user_cap_data_struct data[2]{};
  syscall(SYS_capget, &header, data);
  for (auto& set : data) {
    set.effective &= ~(1u << CAP_NET_ADMIN);
    set.permitted &= ~(1u << CAP_NET_ADMIN);
  }
  syscall(SYS_capset, &header, data);
}

IPAddr ip(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address.s_addr;
}

// Runs `body` in a child process inside new user and network namespaces; its text, or
// "skip" when the namespaces are refused.
std::string inPrivateNetwork(const std::function<std::string(unsigned index)>& body) {
  // The child's assertions would not reach the test runner, so its findings come back as text
  // through this pipe and are compared in the parent.
  int pipe[2];
  if (::pipe(pipe) != 0) return "pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string text = "skip";
    // A new user namespace lets an ordinary user create the network namespace. Where user
    // namespaces are refused, a privileged process can still create the network one alone.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWNET) == 0) {
      unsigned index = makeInterface();
      text = index ? body(index) : "skip";
    }
    [[maybe_unused]] ssize_t written = ::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[256];
  // Reads until the child has closed its end, and before waiting for it, so that a child with much
  // to write cannot block on a full pipe. The parent's own write end must be closed by now, or the
  // end would not be seen.
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

TEST(NetlinkIpHelperTest, FindsTheInterfaceAndMakesAStaticNeighbourEntry) {
  std::string result = inPrivateNetwork([](unsigned index) {
    std::string out;
    DWORD found = 0;
    DWORD best = GetBestInterface(ip("192.0.2.10"), &found);
    out += "best " + std::to_string(best) + " " + std::to_string(found == index) + ";";
    MIB_IPNETROW row{index, 6, {0x02, 0, 0, 0, 0, 0x01}, ip("192.0.2.10"), MIB_IPNET_TYPE_STATIC};
    out += "create " + std::to_string(CreateIpNetEntry(&row)) + ";";
    // Zero-filled, so the loop below finds no entries if the table call fails. There is room for
    // 170 rows of 24 bytes after the 4-byte count.
    std::vector<char> buffer(4096);
    ULONG size = ULONG(buffer.size());
    auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
    out += "table " + std::to_string(GetIpNetTable(table, &size, FALSE)) + ";";
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_IPNETROW& r = table->table[i];
      if (r.dwAddr == row.dwAddr)
        out += "row " + std::to_string(r.dwIndex == index) + " " + std::to_string(r.dwPhysAddrLen) + " " +
               std::to_string(r.bPhysAddr[5]) + " " + std::to_string(r.dwType) + ";";
    }
    out += "unreachable " + std::to_string(GetBestInterface(ip("198.51.100.1"), &found) != 0) + ";";
    dropNetAdmin();
    row.dwAddr = ip("192.0.2.11");
    out += "without the capability " + std::to_string(CreateIpNetEntry(&row));
    return out;
  });
  if (result == "skip") GTEST_SKIP() << "network namespaces are refused here";
  // In the row part, 1 says the index matches, 6 is the address length, 1 the last address byte
  // and 4 the static type. The final 5 is ERROR_ACCESS_DENIED.
  EXPECT_EQ(result, "best 0 1;create 0;table 0;row 1 6 1 4;unreachable 1;without the capability 5");
}

TEST(IpHelperTest, TheTableFunctionAsksForRoomAndTellsAnEmptyTable) {
  net::FakeIpHelper fake;
  // Declared after the fake, so it is destroyed first and the former helper is back before the
  // fake goes.
  net::ScopedIpHelper installed(fake);
  ULONG size = 0;
  // An empty table is reported before the size is looked at, so this is not a request for room.
  EXPECT_EQ(GetIpNetTable(nullptr, &size, FALSE), ERROR_NO_DATA);
  fake.rows.push_back({3, 6, {1, 2, 3, 4, 5, 6}, ip("192.0.2.3"), MIB_IPNET_TYPE_DYNAMIC});
  EXPECT_EQ(GetIpNetTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4u + sizeof(MIB_IPNETROW));
  std::vector<char> buffer(size);
  auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
  EXPECT_EQ(GetIpNetTable(table, &size, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(table->dwNumEntries, 1u);
  EXPECT_EQ(table->table[0].dwIndex, 3u);
  // Length 9 is one more than the array holds. The fake would accept the row, so the refusal shows
  // that the check comes before the helper.
  MIB_IPNETROW tooLong{3, 9, {}, 0, MIB_IPNET_TYPE_STATIC};
  EXPECT_EQ(CreateIpNetEntry(&tooLong), ERROR_INVALID_PARAMETER);
}

TEST(IpHelperTest, ErrnoValuesBecomeTheNearestSystemCodes) {
  const std::pair<int, DWORD> cases[] = {
      {EPERM, ERROR_ACCESS_DENIED},      {EACCES, ERROR_ACCESS_DENIED}, {ENOBUFS, ERROR_NOT_ENOUGH_MEMORY},
      {EINVAL, ERROR_INVALID_PARAMETER}, {ENODEV, ERROR_DEV_NOT_EXIST}, {ENETUNREACH, ERROR_NETWORK_UNREACHABLE},
      {EIO, ERROR_GEN_FAILURE}};
  // EIO has no case of its own and stands for the values that fall to the general failure.
  for (auto [error, code] : cases) EXPECT_EQ(net::errorOfErrno(error), code) << error;
}

}  // namespace
