/*
 * Forks a worker with its output on a pipe, then loops in the calling thread: wait up to one tick,
 * pass on complete lines, look for the worker's end, and compare its memory with the bound. A
 * second pipe tells the parent whether exec succeeded. The child is held by an object that kills
 * and reaps it on the way out, so an exception from a callback leaves no worker behind.
 */
#include "process/Worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <system_error>

#include "CommandLine.h"

namespace process {
namespace {

// How long a wait for the worker lasts before the caller is asked and the bounds are looked at.
constexpr std::uint64_t tick = 100;

// A negative number means there is no descriptor, as when the system call that should give one
// fails.
struct Descriptor {
  int fd;
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// The ends can be closed early and one by one; -1 marks a closed end, so the destructor does not
// close a number that has since been reused.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    // Close-on-exec keeps these ends out of the worker's program. For the failure pipe, the
    // closing itself is the sign that exec succeeded.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "Cannot make a pipe");
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Only calls that are safe between fork and exec.
[[noreturn]] void becomeWorker(pid_t parent, int output, int failure, char* const* argv) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, its death signal will not come; a changed parent
  // number reveals this.
  if (::getppid() != parent) ::_exit(127);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Signals ignored by the caller would stay ignored across exec, as would the blocked mask
  // cleared above.
  for (int sig : {SIGINT, SIGTERM, SIGPIPE}) ::signal(sig, SIG_DFL);
  // The copy made by dup2 lacks close-on-exec, so standard output survives. Execv returns only on
  // failure, and its errno then goes to the parent.
  if (::dup2(output, STDOUT_FILENO) < 0 || ::execv(argv[0], argv) < 0) {
    const int error = errno;
    (void)!::write(failure, &error, sizeof error);
  }
  ::_exit(127);
}

pid_t startWorker(const std::filesystem::path& program, const std::vector<std::string>& arguments, int output) {
  // Built before the fork, because allocating memory in the child of a threaded process may
  // deadlock.
  CommandLine command(program, arguments);
  Pipe failure;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "Cannot start " + command.program());
  if (child == 0) becomeWorker(parent, output, failure.write, command.argv());
  // While the parent holds this end open, the read below would not see the end of the pipe after a
  // successful exec.
  failure.closeWrite();
  int error = 0;
  ssize_t got;
  while ((got = ::read(failure.read, &error, sizeof error)) < 0 && errno == EINTR) {}
  // No bytes means that exec closed the pipe; a whole int is the errno of a failed start, and the
  // child is then reaped before the throw.
  if (got == sizeof error) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    throw std::system_error(error, std::generic_category(), "Cannot start " + command.program());
  }
  return child;
}

// The second field of statm counts resident pages: 300 pages of 4096 bytes give 1228800. If the
// file cannot be read the result is 0, which passes no bound.
std::size_t residentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

WorkerOutcome outcomeOf(int status) {
  if (WIFSIGNALED(status)) return {WorkerEnd::signalled, WTERMSIG(status)};
  return {WorkerEnd::exited, WEXITSTATUS(status)};
}

// The wait status of an exit with 127.
constexpr int unknownEnd = 127 << 8;

// Owns a child that has not been reaped yet. Once it is reaped, pid_ is -1, because the system may
// give the number to another process.
class RunningWorker {
 public:
  explicit RunningWorker(pid_t pid) : pid_(pid) {}
  ~RunningWorker() {
    if (pid_ > 0) end(WorkerEnd::stopped);
  }
  RunningWorker(const RunningWorker&) = delete;
  RunningWorker& operator=(const RunningWorker&) = delete;

  // The status once it has ended by itself (that of a program that could not run when its end
  // cannot be told).
  bool ended(int& status) {
    pid_t got;
    while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {}
    // The wait fails when, for example, the caller ignores SIGCHLD and the status is lost; the
    // worker then counts as exited with 127.
    if (got < 0) status = unknownEnd;
    if (got == pid_ || got < 0) pid_ = -1;
    return pid_ < 0;
  }

  // Needs a positive pid_, since kill with -1 would address every process it may signal. The group
  // is killed for the worker's own children, and the worker by number in case it has changed its
  // group.
  WorkerOutcome end(WorkerEnd why) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return {why, SIGKILL};
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

}  // namespace

WorkerOutcome runWorker(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const WorkerBounds& bounds, const WorkerLine& line, const WorkerGoOn& goOn) {
  Pipe output;
  RunningWorker worker(startWorker(program, arguments, output.write));
  // Otherwise the pipe would stay open through this process, and reading would not reach its end.
  output.closeWrite();
  ::fcntl(output.read, F_SETFL, ::fcntl(output.read, F_GETFL) | O_NONBLOCK);
  // Readable once the worker has ended; without it the end is looked for at each tick.
  const Descriptor end(static_cast<int>(::syscall(SYS_pidfd_open, worker.pid(), 0)));
  std::string pending;
  std::uint64_t quiet = 0;
  for (;;) {
    // Poll skips negative descriptors, so a closed output or an unavailable pidfd needs no special
    // case.
    pollfd waits[] = {{output.read, POLLIN, 0}, {end.fd, POLLIN, 0}};
    const int ready = ::poll(waits, 2, static_cast<int>(tick));
    if (ready < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "Cannot wait for a worker");
    if (ready == 0) {
      quiet += tick;
      if (goOn && !goOn()) return worker.end(WorkerEnd::stopped);
      // With a bound of 250 the third empty tick ends the worker, as 300 > 250; a bound of 0 turns
      // this off. Waits cut short by output add nothing, and a complete line sets the count back
      // to 0.
      if (bounds.quietMilliseconds && quiet > bounds.quietMilliseconds) return worker.end(WorkerEnd::timeBound);
    }
    // Everything the worker has written, also after its end.
    for (char buffer[4096]; output.read >= 0;) {
      const ssize_t got = ::read(output.read, buffer, sizeof buffer);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
      if (got <= 0) {
        output.closeRead();
        break;
      }
      pending.append(buffer, static_cast<std::size_t>(got));
      // Text after the last newline stays for the next read: "ab\ncd" passes on "ab" and keeps
      // "cd".
      for (std::size_t at; (at = pending.find('\n')) != std::string::npos; pending.erase(0, at + 1)) {
        quiet = 0;
        if (!line(pending.substr(0, at))) return worker.end(WorkerEnd::stopped);
      }
    }
    int status = 0;
    // Looked at after the reading above, so lines written before the end are passed on first. The
    // pidfd reveals the end even if a child of the worker still holds the output open.
    if ((output.read < 0 || end.fd < 0 || waits[1].revents) && worker.ended(status)) return outcomeOf(status);
    if (bounds.memoryBytes && residentBytes(worker.pid()) > bounds.memoryBytes)
      return worker.end(WorkerEnd::memoryBound);
  }
}

// Signal 0 tests for existence without sending anything, and EPERM means the process exists but
// belongs to someone else. Zero and negative numbers would address process groups, so they are
// ruled out first.
bool processRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace process
