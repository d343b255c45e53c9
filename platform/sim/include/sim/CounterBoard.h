#pragma once
// The buffer-memory counter board: takes a count time, starts and stops counting,
// reports a finished count in its status word and hands out the 128 channel counts
// one word per read strobe. The counting itself is done for it (SimulatedInstrument).
#include <array>

#include "base/WinTypes.h"

namespace sim {

class CounterBoard {
 public:
  static constexpr WORD resetCommand = 0x8002;
  static constexpr WORD startCommand = 0x9001;
  static constexpr WORD countFinished = 0x40;
  static constexpr unsigned channels = 128;
  // Counts in the order the board hands them out.
  using Buffer = std::array<WORD, channels>;

  enum class Command { None, Start, Stop };
  // A word taken by the write strobe: a command, or a count time in ms (bit 15 clear).
  Command take(WORD word);
  unsigned countTime() const { return countTime_; }
  bool counting() const { return counting_; }
  void finish(const Buffer& counts);

  WORD status() const { return finished_ ? countFinished : 0; }
  // The read strobe: the next word of the buffer.
  WORD nextWord();

 private:
  unsigned countTime_ = 0;
  bool counting_ = false;
  bool finished_ = false;
  Buffer buffer_{};
  unsigned next_ = 0;
};

}  // namespace sim
