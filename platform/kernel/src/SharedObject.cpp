/*
 * Keeps one small mapped page per named object and lets its holders take turns on it through locks
 * on two bytes of the file. open() works under the byte 0 lock and probes byte 1 to learn whether
 * it is the first holder, which decides between filling the page and checking the name in it.
 * Later, lock() and unlock() put the same byte 0 around use of state(). publish() changes a
 * counter in the page and wakes the futex waiters on it, and watchLoop(), on the thread that
 * watch() starts, answers by calling the callback.
 */
#include "SharedObject.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "RuntimeFolder.h"

namespace kernel::detail {

namespace {

constexpr std::size_t maxNameLength = 260;

bool lockByte(int fd, off_t byte, short type, bool wait) {
  // The zeroing matters: Linux refuses these descriptor-owned locks unless l_pid is 0.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

struct SharedObject::Page {
  std::atomic<std::uint32_t> sequence;
  std::uint32_t nameLength;
  // Not terminated; nameLength bounds it, so a name may fill the whole array.
  char name[maxNameLength];
  alignas(8) unsigned char state[stateCapacity];
};

std::unique_ptr<SharedObject> SharedObject::open(std::string_view kind, const std::string& name,
                                                 const std::function<void(void*)>& initialise, bool& created,
                                                 DWORD& error) {
  if (name.size() > maxNameLength) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  auto folder = runtimeFolder(error);
  if (!folder) return nullptr;
  auto path = *folder / runtimeFileName(kind, name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  auto fail = [&](DWORD code) {
    ::close(fd);
    error = code;
    return nullptr;
  };
  if (!lockByte(fd, 0, F_WRLCK, true)) return fail(ERROR_ACCESS_DENIED);
  struct stat info {};
  if (::fstat(fd, &info) != 0 ||
      (info.st_size < static_cast<off_t>(sizeof(Page)) && ::ftruncate(fd, sizeof(Page)) != 0))
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  void* mapping = ::mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapping == MAP_FAILED) return fail(ERROR_NOT_ENOUGH_MEMORY);
  auto* page = static_cast<Page*>(mapping);

  // Granted only if no other holder has its shared lock here, so whatever the file still contains
  // is left over and can be overwritten.
  created = lockByte(fd, 1, F_WRLCK, false);
  if (created) {
    page->nameLength = static_cast<std::uint32_t>(name.size());
    std::memcpy(page->name, name.data(), name.size());
    std::memset(page->state, 0, stateCapacity);
    initialise(page->state);
  } else if (std::string_view(page->name, page->nameLength) != name) {
    ::munmap(mapping, sizeof(Page));
    return fail(ERROR_INVALID_NAME);  // another name with the same digest
  }
  // Turns the exclusive lock into a shared one, or takes a first shared one. It must precede the
  // release of byte 0, or the next opener could find byte 1 free and fill the page again.
  lockByte(fd, 1, F_RDLCK, false);
  lockByte(fd, 0, F_UNLCK, false);
  return std::unique_ptr<SharedObject>(new SharedObject(fd, page, path.string()));
}

SharedObject::SharedObject(int fd, Page* page, std::string key) : fd_(fd), page_(page), key_(std::move(key)) {}

SharedObject::~SharedObject() {
  if (watcher_.joinable()) {
    // Set before the counter changes, so a loop that reads the new count also sees the stop. The
    // join must come before the unmapping, as the loop reads the page.
    stopping_ = true;
    page_->sequence.fetch_add(1);
    ::syscall(SYS_futex, &page_->sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    watcher_.join();
  }
  ::munmap(page_, sizeof(Page));
  ::close(fd_);  // lets go of the holder's lock
}

void* SharedObject::state() { return page_->state; }

void SharedObject::lock() { lockByte(fd_, 0, F_WRLCK, true); }

void SharedObject::unlock() { lockByte(fd_, 0, F_UNLCK, false); }

void SharedObject::publish() {
  page_->sequence.fetch_add(1);
  ::syscall(SYS_futex, &page_->sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void SharedObject::watch(std::function<bool()> changed) {
  // A second call keeps the thread and the callback of the first.
  if (watcher_.joinable()) return;
  changed_ = std::move(changed);
  watcher_ = std::thread([this] { watchLoop(); });
}

void SharedObject::poke() {
  if (watcher_.joinable() && !polling_)
    publish();  // a change of the word, so that a watch about to wait does not miss it
}

void SharedObject::watchLoop() {
  const struct timespec pollPeriod { 0, 20 * 1000 * 1000 };
  for (;;) {
    // Read before the callback runs: a publish during it changes the word, and the futex wait then
    // returns at once instead of missing the change.
    std::uint32_t seen = page_->sequence.load();
    if (stopping_) return;
    polling_ = changed_();
    ::syscall(SYS_futex, &page_->sequence, FUTEX_WAIT, seen, polling_ ? &pollPeriod : nullptr, nullptr, 0);
  }
}

}  // namespace kernel::detail
