#include "OpenLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "dao/JetError.h"

namespace dao {
namespace {

// A byte beyond the range SQLite locks (0x40000000 to 0x40000201).
constexpr off_t openMarker = 0x40000400;

bool lockMarker(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = openMarker;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

struct OpenLock::Entry {
  int fd = -1;
  int shared = 0;
  bool exclusive = false;
  std::pair<dev_t, ino_t> key;
  ~Entry() {
    if (fd >= 0) close(fd);
  }
};

namespace {

std::mutex registryMutex;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<OpenLock::Entry>>& registry() {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<OpenLock::Entry>> entries;
  return entries;
}

}  // namespace

OpenLock::OpenLock(const std::string& path, Kind kind) : kind_(kind) {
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
    if (entry->exclusive || (entry->shared == 0 && !lockMarker(entry->fd, F_RDLCK)))
      throwJetError(jetOpenedExclusively, {"Admin", "this machine"});
    ++entry->shared;
  } else {
    if (entry->exclusive || entry->shared > 0 || !lockMarker(entry->fd, F_WRLCK)) throwJetError(jetFileInUse, {path});
    entry->exclusive = true;
  }
  entry_ = std::move(entry);
}

OpenLock::~OpenLock() {
  std::lock_guard guard(registryMutex);
  if (kind_ == Kind::Shared) --entry_->shared;
  else entry_->exclusive = false;
  if (entry_->shared == 0 && !entry_->exclusive) lockMarker(entry_->fd, F_UNLCK);
  if (entry_.use_count() == 1) registry().erase(entry_->key);
  entry_.reset();
}

}  // namespace dao
