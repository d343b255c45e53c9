#include "sim/CounterBoard.h"

namespace sim {

CounterBoard::Command CounterBoard::take(WORD word) {
  if (word == resetCommand) {
    counting_ = finished_ = false;
    next_ = 0;
    return Command::Stop;
  }
  if (word == startCommand) {
    counting_ = true;
    finished_ = false;
    return Command::Start;
  }
  if ((word & 0x8000) == 0) countTime_ = word;
  return Command::None;
}

void CounterBoard::finish(const Buffer& counts) {
  buffer_ = counts;
  counting_ = false;
  finished_ = true;
  next_ = 0;
}

WORD CounterBoard::nextWord() { return buffer_[next_++ % channels]; }

}  // namespace sim
