#include "OpenLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "JetText.h"
#include "dao/JetError.h"

namespace dao {
namespace {

// Bytes beyond the range SQLite locks (0x40000000 to 0x40000201). A table's marks take four
// bytes of 2^32 slots; a row's claim is its table's slot of 2^20 and its rowid's low 40 bits,
// so no two rows of a table share a byte and tables share slots only by a rare hash collision.
constexpr off_t openMarker = 0x40000400;
constexpr off_t tableMarks = off_t{1} << 40;
constexpr std::uint64_t tableSlots = std::uint64_t{1} << 32;
constexpr off_t rowClaims = off_t{1} << 61;
constexpr std::uint64_t rowTableSlots = std::uint64_t{1} << 20;
constexpr int rowBits = 40;

bool lockByte(int fd, off_t byte, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open file description, in any process, locks the byte.
bool lockedElsewhere(int fd, off_t byte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

std::uint64_t hashOf(std::string_view text, std::uint64_t h = 1469598103934665603ULL) {
  for (char c : jettext::fold(text)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

}  // namespace

struct OpenLock::Entry {
  int fd = -1;
  int shared = 0;
  bool exclusive = false;
  std::pair<dev_t, ino_t> key;
  // The marks of this process by byte: how often each holder has it.
  std::map<off_t, std::map<std::uint64_t, int>> marks;
  ~Entry() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// Both live until the process ends: a database that a process-wide object holds is closed by
// that object's destructor, which may run after any other static object is gone.
std::mutex& registryMutex = *new std::mutex;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<OpenLock::Entry>>& registry() {
  static auto* entries = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<OpenLock::Entry>>;
  return *entries;
}

void dropMark(OpenLock::Entry& entry, off_t byte, std::uint64_t holder, int count) {
  auto found = entry.marks.find(byte);
  if (found == entry.marks.end()) return;
  auto holding = found->second.find(holder);
  if (holding == found->second.end()) return;
  holding->second -= count;
  if (holding->second <= 0) found->second.erase(holding);
  if (!found->second.empty()) return;
  lockByte(entry.fd, byte, F_UNLCK);
  entry.marks.erase(found);
}

}  // namespace

class OpenLock::Hold {
 public:
  Hold(std::shared_ptr<Entry> entry, off_t byte, std::uint64_t holder)
      : entry_(std::move(entry)), byte_(byte), holder_(holder) {}
  ~Hold() {
    std::lock_guard guard(registryMutex);
    dropMark(*entry_, byte_, holder_, 1);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::shared_ptr<Entry> entry_;
  off_t byte_;
  std::uint64_t holder_;
};

OpenLock::OpenLock(const std::string& path, Kind kind) : kind_(kind) {
  static std::uint64_t lastId = 0;
  std::lock_guard guard(registryMutex);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throwJetError(jetFileNotFound, {path});
  auto key = std::make_pair(st.st_dev, st.st_ino);
  // A second descriptor is never opened (and closed) while this process has the file open.
  std::shared_ptr<Entry> entry = registry()[key].lock();
  if (!entry) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwJetError(jetFileNotFound, {path});
    entry = std::make_shared<Entry>();
    entry->fd = fd;
    entry->key = key;
    registry()[key] = entry;
  }
  if (kind == Kind::Shared) {
    if (entry->exclusive || (entry->shared == 0 && !lockByte(entry->fd, openMarker, F_RDLCK)))
      throwJetError(jetOpenedExclusively, {"Admin", "this machine"});
    ++entry->shared;
  } else {
    if (entry->exclusive || entry->shared > 0 || !lockByte(entry->fd, openMarker, F_WRLCK))
      throwJetError(jetFileInUse, {path});
    entry->exclusive = true;
  }
  entry_ = std::move(entry);
  id_ = ++lastId;
}

OpenLock::~OpenLock() {
  std::lock_guard guard(registryMutex);
  std::vector<std::pair<off_t, int>> mine;
  for (const auto& [byte, holders] : entry_->marks)
    if (auto found = holders.find(id_); found != holders.end()) mine.emplace_back(byte, found->second);
  for (const auto& [byte, count] : mine) dropMark(*entry_, byte, id_, count);
  if (kind_ == Kind::Shared)
    --entry_->shared;
  else
    entry_->exclusive = false;
  if (entry_->shared == 0 && !entry_->exclusive) lockByte(entry_->fd, openMarker, F_UNLCK);
  if (entry_.use_count() == 1) registry().erase(entry_->key);
  entry_.reset();
}

std::shared_ptr<OpenLock::Hold> OpenLock::hold(off_t byte, bool exclusive) {
  std::lock_guard guard(registryMutex);
  auto& holders = entry_->marks[byte];
  bool othersHere = holders.size() > (holders.count(id_) ? 1u : 0u);
  if (holders.empty() && !lockByte(entry_->fd, byte, exclusive ? F_WRLCK : F_RDLCK)) {
    entry_->marks.erase(byte);
    return nullptr;
  }
  if (exclusive && othersHere) return nullptr;
  ++holders[id_];
  return std::make_shared<Hold>(entry_, byte, id_);
}

bool OpenLock::heldByOthers(off_t byte) const {
  std::lock_guard guard(registryMutex);
  auto found = entry_->marks.find(byte);
  if (found != entry_->marks.end() && found->second.size() > (found->second.count(id_) ? 1u : 0u)) return true;
  return lockedElsewhere(entry_->fd, byte);
}

off_t tableByte(std::string_view table, TableMark mark) {
  return tableMarks + static_cast<off_t>(hashOf(table) % tableSlots) * 4 + static_cast<off_t>(mark);
}

off_t rowByte(std::string_view table, std::int64_t rowid) {
  const std::uint64_t row = static_cast<std::uint64_t>(rowid) & ((std::uint64_t{1} << rowBits) - 1);
  return rowClaims + static_cast<off_t>(((hashOf(table) % rowTableSlots) << rowBits) | row);
}

}  // namespace dao
