#pragma once
// Axis position to motor velocity in three modes (Slow and Fast linear, Log exponential), with
// its settings in the registry and shared between processes on the mailslot "Corvane\JyVelMapper".
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "motorlink/TnComm.h"

// The settings record, 56 bytes, as it travels on the mailslot.
struct VelocityMapperData {
  double VMaxSlow;
  double VMaxFast;
  double VMaxLog;
  double Lamda;
  std::int32_t AxisMax;
  std::int32_t AxisMin;
  std::int32_t AxisCentre;
  std::uint8_t Mode;
  std::uint8_t reserved1[3];
  std::uint32_t SendTick;
  std::uint8_t reserved2[4];
};
static_assert(sizeof(VelocityMapperData) == 56);
static_assert(offsetof(VelocityMapperData, AxisMax) == 32 && offsetof(VelocityMapperData, Mode) == 44 &&
              offsetof(VelocityMapperData, SendTick) == 48);

constexpr const char* kMapperMailslot = "Corvane\\JyVelMapper";
constexpr const char* kJoystickKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Joystick";

enum JoyMapMode { MapSlow = 0, MapFast = 1, MapLog = 2 };

// The settings and the formulas, without sharing: the setup dialog works on one of its own.
class TVelModeMapperBase {
 public:
  TVelModeMapperBase() { defaults(); }

  void defaults();
  void set_VMaxSlow(double v);
  void set_VMaxFast(double v);
  void set_VMaxLog(double v);
  // Kept when the Log coefficient's denominator would be 0 or not a number.
  void set_Lamda(double lamda);
  void set_Mode(int mode);

  double VelocityOf(std::int32_t position) const;
  const VelocityMapperData& data() const { return data_; }
  double K() const { return k_; }

 protected:
  // The Log coefficient; falls back to Slow when it cannot be computed.
  void computeK();

  VelocityMapperData data_{};
  double k_ = 0.0;
};

class TVelModeMapper : public TVelModeMapperBase {
 public:
  // Throws when the mailslot is taken by another process.
  TVelModeMapper();
  // Saves the settings when saveOnDestruction is set.
  ~TVelModeMapper();
  TVelModeMapper(const TVelModeMapper&) = delete;
  TVelModeMapper& operator=(const TVelModeMapper&) = delete;

  // Takes pending settings of other processes, then maps.
  double MapVelocity(std::int32_t position, bool reverse);
  void SetMode(int mode);
  void SetVMaxSlow(double v);
  void SetVMaxFast(double v);
  void SetVMaxLog(double v);
  void SetLamda(double lamda);

  // Throws "Invalid JoyMapMode value in registry", or on a number that is not one.
  void LoadSettings();
  void SaveSettings();

  std::function<void(TVelModeMapper&)> onChange;
  bool saveOnDestruction = true;

 private:
  void broadcast();
  void changed();
  void receive();

  std::uint32_t lastBroadcast_ = 0;
  TMailslotReader<VelocityMapperData> reader_;
  TMailslotBroadcaster<VelocityMapperData, 1> writer_;
};

// The program's direction flags (1 reverses an axis), first (0, 1, 1, 1).
std::array<int, 4>& DirectionMap();
// Reads "DirectionMap", writing the current flags when it is missing; errors keep the flags.
void ReadDirectionMap();
int DirectionFlag(int axis);
// Motors 0..3 for axes 0..3, motor 1 for any other axis.
int MotorIndexOf(int axis);
