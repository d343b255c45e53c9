#include "sim/SimulatedInstrument.h"

#include <algorithm>
#include <cmath>

#include "kernel/Clock.h"
#include "sim/LensTransmission.h"
#include "sim/Sample.h"

namespace sim {

namespace {

// The sample as the instrument's source lights it.
SpectrumModel underSource(SpectrumModel model, const InstrumentSettings& settings) {
  model.photonEnergy = settings.photonEnergy;
  return model;
}

constexpr ULONG dataPort = 0;
constexpr ULONG controlPort = 2;
constexpr ULONG statusPort = 4;

}  // namespace

SimulatedInstrument::SimulatedInstrument(InstrumentSettings settings, SpectrumModel model)
    : settings_(settings),
      givenModel_(underSource(std::move(model), settings)),
      model_(givenModel_),
      counterPorts_(settings.counterControlIdle),
      supplyPorts_(settings.supplyControlIdle),
      accessoryPorts_(settings.accessoryControlIdle),
      supply_(settings_),
      noise_(settings.seed),
      darkNoise_(~settings.seed) {
  countTimer_.SetCallback(countEnded, this);
}

SimulatedInstrument::~SimulatedInstrument() { countTimer_.Cancel(); }

std::shared_ptr<SimulatedInstrument> SimulatedInstrument::install() {
  auto instrument = std::make_shared<SimulatedInstrument>(InstrumentSettings::fromRegistry());
  kernel::installBoards(instrument);
  return instrument;
}

bool SimulatedInstrument::locate(ULONG port, Port& found) const {
  const std::pair<Board, ULONG> bases[] = {
      {Board::Counter, settings_.counterBase},
      {Board::Supply, settings_.supplyBase},
      {Board::Accessory, settings_.accessoryBase},
  };
  for (auto [board, base] : bases) {
    const ULONG last = board == Board::Counter ? statusPort + 1 : controlPort + 1;
    if (port >= base && port - base <= last) {
      found = {board, port - base};
      return true;
    }
  }
  return false;
}

StrobedPort& SimulatedInstrument::portsOf(Board board) {
  switch (board) {
    case Board::Counter: return counterPorts_;
    case Board::Supply: return supplyPorts_;
    default: return accessoryPorts_;
  }
}

WORD SimulatedInstrument::wordAt(const Port& port) {
  switch (port.offset & ~1u) {
    case dataPort: return portsOf(port.board).data();
    case controlPort: return portsOf(port.board).control();
    default: return counter_.status();
  }
}

BYTE SimulatedInstrument::readByte(ULONG port) {
  std::lock_guard lock(mutex_);
  Port found;
  BYTE value = 0xFF;
  if (locate(port, found)) value = static_cast<BYTE>(wordAt(found) >> (8 * (found.offset & 1)));
  access(false, false, port, value);
  return value;
}

WORD SimulatedInstrument::readWord(ULONG port) {
  std::lock_guard lock(mutex_);
  Port found;
  const WORD value = locate(port, found) ? wordAt(found) : WORD{0xFFFF};
  access(false, true, port, value);
  return value;
}

void SimulatedInstrument::writeWord(ULONG port, WORD value) {
  std::lock_guard lock(mutex_);
  access(true, true, port, value);
  Port found;
  if (locate(port, found) && found.offset == dataPort) portsOf(found.board).writeData(value);
}

void SimulatedInstrument::writeByte(ULONG port, BYTE value) {
  std::lock_guard lock(mutex_);
  access(true, false, port, value);
  Port found;
  if (!locate(port, found) || found.offset != controlPort) return;
  StrobedPort& ports = portsOf(found.board);
  switch (ports.writeControl(value)) {
    case StrobedPort::Strobe::Write: latched(found.board, ports.data()); break;
    case StrobedPort::Strobe::Read:
      if (found.board == Board::Counter) {
        ports.writeData(counter_.nextWord());
        record(BoardEvent::Kind::ReadOut, Board::Counter, ports.data());
      }
      break;
    case StrobedPort::Strobe::None: break;
  }
}

// Lock held.
void SimulatedInstrument::latched(Board board, WORD word) {
  record(BoardEvent::Kind::Latched, board, word);
  switch (board) {
    case Board::Supply: supply_.take(word); break;
    case Board::Accessory: accessoryWord_ = word; break;
    case Board::Counter:
      switch (counter_.take(word)) {
        case CounterBoard::Command::Start:
          followSample();
          countChannels_ = supply_.detectorChannels();
          countPassEnergy_ = supply_.passEnergy();
          countTransmission_ = lensTransmission(settings_, supply_.resolution(), supply_.retardVoltage(),
                                                supply_.v1Word() / settings_.calV1Q41);
          countEnd_ = kernel::clock().now() + counter_.countTime();
          countTimer_.Start(counter_.countTime());
          break;
        case CounterBoard::Command::Stop: countTimer_.Cancel(); break;
        case CounterBoard::Command::None: break;
      }
      break;
  }
}

// Lock held.
void SimulatedInstrument::followSample() {
  const std::uint64_t now = kernel::clock().now();
  if (now < nextSampleLook_) return;
  nextSampleLook_ = now + sampleLookInterval;
  auto sample = registrySample();
  if (sample == sample_) return;
  sample_ = std::move(sample);
  model_ = underSource((sample_ ? sampleModel(*sample_) : std::nullopt).value_or(givenModel_), settings_);
  yields_.valid = false;
}

// Lock held.
const std::array<double, AnalyzerSupply::channels>& SimulatedInstrument::yieldsAt(
    const AnalyzerSupply::Channels& channels, double passEnergy) {
  if (yields_.valid && yields_.channels == channels && yields_.passEnergy == passEnergy) return yields_.values;
  const std::vector<double> widths = model_.widthsAt(passEnergy);
  for (unsigned i = 0; i < channels.size(); ++i) {
    const DetectorChannel& channel = channels[channels.size() - 1 - i];
    yields_.values[i] = model_.intensityAt(channel.bindingEnergy, widths) * channel.width;
  }
  yields_.valid = true;
  yields_.channels = channels;
  yields_.passEnergy = passEnergy;
  return yields_.values;
}

void SimulatedInstrument::countEnded(void* context) {
  auto& self = *static_cast<SimulatedInstrument*>(context);
  bool raise;
  {
    std::lock_guard lock(self.mutex_);
    if (!self.counter_.counting() || kernel::clock().now() < self.countEnd_)
      return;  // stopped or started again meanwhile
    self.counter_.finish(
        self.count(self.countChannels_, self.countPassEnergy_, self.countTransmission_, self.counter_.countTime()));
    raise = !self.silent_;
    if (raise) self.record(BoardEvent::Kind::Interrupt, Board::Counter, self.counter_.status());
  }
  if (raise) kernel::raiseInterrupt(self.settings_.interruptLine);
}

// Lock held. The first word handed out is the channel at offset 63, the last the one at −64.
CounterBoard::Buffer SimulatedInstrument::count(const AnalyzerSupply::Channels& channels, double passEnergy,
                                                double transmission, unsigned milliseconds) {
  CounterBoard::Buffer counts{};
  if (milliseconds == 0) return counts;  // nothing counted in no time
  const double seconds = milliseconds / 1000.0;
  const double darkMean = settings_.darkCountRate * seconds;
  const auto& yields = yieldsAt(channels, passEnergy);
  for (unsigned i = 0; i < counts.size(); ++i) {
    const double mean = yields[i] * seconds * transmission;
    long value = 0;
    if (mean > 0) value = std::poisson_distribution<long>(mean)(noise_);
    if (darkMean > 0) value += std::poisson_distribution<long>(darkMean)(darkNoise_);
    counts[i] = static_cast<WORD>(std::min<long>(value, 0xFFFF));
  }
  return counts;
}

ULONG SimulatedInstrument::vrWord() const {
  std::lock_guard lock(mutex_);
  return supply_.vrWord();
}

ULONG SimulatedInstrument::v1Word() const {
  std::lock_guard lock(mutex_);
  return supply_.v1Word();
}

unsigned SimulatedInstrument::resolution() const {
  std::lock_guard lock(mutex_);
  return supply_.resolution();
}

WORD SimulatedInstrument::accessoryWord() const {
  std::lock_guard lock(mutex_);
  return accessoryWord_;
}

void SimulatedInstrument::silenceInterrupt(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void SimulatedInstrument::setJournalling(bool on) {
  std::lock_guard lock(mutex_);
  journalling_ = on;
}

std::vector<BoardEvent> SimulatedInstrument::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<PortAccess> SimulatedInstrument::portAccesses() const {
  std::lock_guard lock(mutex_);
  return accesses_;
}

void SimulatedInstrument::clearJournal() {
  std::lock_guard lock(mutex_);
  events_.clear();
  accesses_.clear();
}

// Lock held.
void SimulatedInstrument::record(BoardEvent::Kind kind, Board board, WORD word) {
  if (journalling_) events_.push_back({kernel::clock().now(), kind, board, word});
}

// Lock held.
void SimulatedInstrument::access(bool write, bool word, ULONG port, WORD value) {
  if (journalling_) accesses_.push_back({kernel::clock().now(), write, word, port, value});
}

}  // namespace sim
