#pragma once
// A program run as a worker of the caller, held within bounds: its standard output is read line
// by line, and it is ended at once (SIGKILL, with whatever it started) when the caller stops it,
// when its resident memory passes a bound, or when it writes no line for longer than a bound (time
// the worker runs, in a real process, not time of the kernel's clock). It
// runs in a process group of its own, so that a Ctrl-C of the terminal reaches only the caller, and
// it is killed when the thread that started it ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace process {

struct WorkerBounds {
  std::size_t memoryBytes = 0;
  std::uint64_t quietMilliseconds = 0;
};

enum class WorkerEnd { exited, signalled, stopped, memoryBound, timeBound };

struct WorkerOutcome {
  WorkerEnd end = WorkerEnd::exited;
  int code = 0;  // the exit status, or the number of the signal that ended it
};

// Each line the worker writes (without its newline); false stops the worker.
using WorkerLine = std::function<bool(const std::string& line)>;
// Asked after each tenth of a second in which the worker wrote nothing; false stops it.
using WorkerGoOn = std::function<bool()>;

// Runs `program` with `arguments` until it ends or is ended. Throws std::system_error with the
// system's text when it cannot be started.
WorkerOutcome runWorker(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const WorkerBounds& bounds, const WorkerLine& line, const WorkerGoOn& goOn = {});

// True while a process of this number runs (or cannot be told apart from one that does).
bool processRuns(long pid);

}  // namespace process
