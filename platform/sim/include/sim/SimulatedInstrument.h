#pragma once
// The three interface boards of the instrument, simulated behind the port bus: the
// counter board (counting the model spectrum at the energies the analyzer supply
// sets, with Poisson noise, for the count time on the kernel clock, then raising
// its interrupt), the analyzer supply and the accessory output word. Each board
// answers at its base: data word at +0, control byte at +2, and on the counter
// board the status word at +4. It counts the sample that the simulation key names
// (sim/Sample.h), looking at that key at a count's start at most once a second of the
// kernel clock; with no sample named it counts the model it was given.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <random>
#include <vector>

#include "kernel/CTimer.h"
#include "kernel/PortIo.h"
#include "sim/AnalyzerSupply.h"
#include "sim/CounterBoard.h"
#include "sim/InstrumentSettings.h"
#include "sim/SpectrumModel.h"
#include "sim/StrobedPort.h"

namespace sim {

enum class Board { Counter, Supply, Accessory };

// What the boards did, in order, while journalling.
struct BoardEvent {
  enum class Kind { Latched, ReadOut, Interrupt };
  std::uint64_t time;  // kernel clock, ms
  Kind kind;
  Board board;
  WORD word;  // the word latched or handed out
  bool operator==(const BoardEvent&) const = default;
};

// One access to a board's port, in order, while journalling.
struct PortAccess {
  std::uint64_t time;
  bool write;
  bool word;  // else a byte
  ULONG port;
  WORD value;
  bool operator==(const PortAccess&) const = default;
};

class SimulatedInstrument final : public kernel::PortIo {
 public:
  // How long a sample named in the registry may go unnoticed, in ms of the kernel clock.
  static constexpr std::uint64_t sampleLookInterval = 1000;

  explicit SimulatedInstrument(InstrumentSettings settings, SpectrumModel model = SpectrumModel::standard());
  ~SimulatedInstrument() override;
  SimulatedInstrument(const SimulatedInstrument&) = delete;
  SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

  // Puts an instrument built from the registry's settings on the port bus.
  static std::shared_ptr<SimulatedInstrument> install();

  BYTE readByte(ULONG port) override;
  WORD readWord(ULONG port) override;
  void writeByte(ULONG port, BYTE value) override;
  void writeWord(ULONG port, WORD value) override;

  ULONG vrWord() const;
  ULONG v1Word() const;
  unsigned resolution() const;
  WORD accessoryWord() const;
  // A counter board whose interrupt never reaches the bus.
  void silenceInterrupt(bool silent);

  void setJournalling(bool on);
  std::vector<BoardEvent> events() const;
  std::vector<PortAccess> portAccesses() const;
  void clearJournal();

 private:
  struct Port {
    Board board;
    ULONG offset;
  };
  bool locate(ULONG port, Port& found) const;
  WORD wordAt(const Port& port);
  StrobedPort& portsOf(Board board);
  void latched(Board board, WORD word);
  void record(BoardEvent::Kind kind, Board board, WORD word);
  void access(bool write, bool word, ULONG port, WORD value);
  CounterBoard::Buffer count(const AnalyzerSupply::Channels& channels, double passEnergy, double transmission,
                             unsigned milliseconds);
  static void countEnded(void* context);
  void followSample();
  const std::array<double, AnalyzerSupply::channels>& yieldsAt(const AnalyzerSupply::Channels& channels,
                                                               double passEnergy);

  const InstrumentSettings settings_;
  const SpectrumModel givenModel_;
  SpectrumModel model_;
  std::optional<std::string> sample_;
  std::uint64_t nextSampleLook_ = 0;
  mutable std::mutex mutex_;
  StrobedPort counterPorts_;
  StrobedPort supplyPorts_;
  StrobedPort accessoryPorts_;
  CounterBoard counter_;
  AnalyzerSupply supply_;
  WORD accessoryWord_ = 0;
  std::mt19937_64 noise_;
  // The detector's own pulses come independently of the electrons.
  std::mt19937_64 darkNoise_;
  // The count in progress: the channels it counts at and when it ends.
  AnalyzerSupply::Channels countChannels_{};
  double countPassEnergy_ = 0;
  double countTransmission_ = 1;
  std::uint64_t countEnd_ = 0;
  // The model's intensity times the width of each channel of a count handed out first to last, kept
  // while the channels, the pass energy and the model stay: reads at one centre count the same again.
  struct Yields {
    bool valid = false;
    AnalyzerSupply::Channels channels{};
    double passEnergy = 0;
    std::array<double, AnalyzerSupply::channels> values{};
  } yields_;
  bool silent_ = false;
  bool journalling_ = false;
  std::vector<BoardEvent> events_;
  std::vector<PortAccess> accesses_;
  CTimer countTimer_;
};

}  // namespace sim
