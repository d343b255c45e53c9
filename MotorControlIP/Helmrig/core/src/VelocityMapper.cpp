/*
 * Maps axis positions to motor velocities and keeps the settings for this in step with the
 * registry and with other processes. The base class checks and stores values and holds k_, a
 * coefficient derived from them that is not part of the shared record. Each setter of
 * TVelModeMapper calls its base setter, then broadcasts the whole record and reports the change.
 * Records from other processes are picked up in MapVelocity, so they take effect at the next
 * mapping and not on arrival.
 */
#include "helmrigcore/VelocityMapper.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kernel/Clock.h"
#include "registry/Key.h"
#include "trace/Trace.h"

namespace {

// The centre lies midway between the limits, so both ends of the travel reach the full velocity of
// the mode.
constexpr VelocityMapperData kDefaults = {2.73, 5.5, 5.5, 0.0003, 65536, 0, 32768, MapSlow, {}, 0, {}};

// The numbers of the registry are text in the C locale.
std::string text(double value, int digits) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return std::string(buffer, end);
}

double number(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "2,73" stops at the comma and throws, and so does an empty
  // string.
  if (error != std::errc() || end != text.data() + text.size()) throw std::runtime_error("Type mismatch");
  return value;
}

// The Log coefficient's denominator for a curvature: e^((AxisMax - AxisCentre) x lamda) - 1.
double logDenominator(const VelocityMapperData& d, double lamda) {
  // Widening to double first keeps the subtraction from overflowing. With the defaults the
  // exponent is 32768 x 0.0003 = 9.8304 and the result about 18589.
  return std::exp((double(d.AxisMax) - d.AxisCentre) * lamda) - 1;
}

void requirePositive(double v, const char* setter) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(v > 0)) throw std::runtime_error(std::string("TVelModeMapper::") + setter + "(): velocity <= 0");
}

// The reason a record from another process cannot be taken, or null.
const char* invalidField(const VelocityMapperData& d) {
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(d.VMaxSlow)) return "VMaxSlow";
  if (!positive(d.VMaxFast)) return "VMaxFast";
  if (!positive(d.VMaxLog)) return "VMaxLog";
  // The denominator is 0 when AxisCentre equals AxisMax or when lamda is so small that the
  // exponential rounds to 1.
  if (!positive(d.Lamda) || logDenominator(d, d.Lamda) == 0) return "Lamda";
  // AxisMin below AxisMax also keeps the span that VelocityOf divides by above 0.
  if (!(d.AxisMin < d.AxisMax && d.AxisMin <= d.AxisCentre && d.AxisCentre <= d.AxisMax)) return "AxisCentre";
  if (d.Mode > MapLog) return "Mode";
  return nullptr;
}

}  // namespace

void TVelModeMapperBase::defaults() {
  data_ = kDefaults;
  set_Mode(kDefaults.Mode);
}

void TVelModeMapperBase::set_VMaxSlow(double v) {
  requirePositive(v, "set_VMaxSlow");
  data_.VMaxSlow = v;
}

void TVelModeMapperBase::set_VMaxFast(double v) {
  requirePositive(v, "set_VMaxFast");
  data_.VMaxFast = v;
}

void TVelModeMapperBase::set_VMaxLog(double v) {
  requirePositive(v, "set_VMaxLog");
  data_.VMaxLog = v;
  // In the other modes k_ may be out of date, since set_Mode computes it on entering Log.
  if (data_.Mode == MapLog) computeK();
}

void TVelModeMapperBase::set_Lamda(double lamda) {
  if (lamda == data_.Lamda) return;
  double q = logDenominator(data_, lamda);
  if (q == 0 || !std::isfinite(q)) return;
  data_.Lamda = lamda;
  computeK();
}

// Stores the mode without a range check. After a request for Log, data().Mode can be Slow, because
// computeK falls back when it finds no usable coefficient.
void TVelModeMapperBase::set_Mode(int mode) {
  data_.Mode = static_cast<std::uint8_t>(mode);
  if (mode == MapLog) computeK();
}

void TVelModeMapperBase::computeK() {
  double q = logDenominator(data_, data_.Lamda);
  double k = data_.VMaxLog / q;
  if (q == 0 || !std::isfinite(k)) {
    data_.Mode = MapSlow;
    return;
  }
  k_ = k;
}

// Positions outside the axis limits count as the limit. With the defaults, position 65536 in Slow
// mode gives 32768 x 2.73 x 2 / 65536 = 2.73. In Log mode k_ is about 0.000296, so full deflection
// gives 5.5 but half deflection only about 0.04, which leaves fine control near the centre.
double TVelModeMapperBase::VelocityOf(std::int32_t position) const {
  double p = position > data_.AxisMax ? data_.AxisMax : position < data_.AxisMin ? data_.AxisMin : position;
  double span = double(data_.AxisMax) - data_.AxisMin;
  switch (data_.Mode) {
    case MapFast: return (p - data_.AxisCentre) * data_.VMaxFast * 2 / span;
    case MapLog: {
      // The curve is taken from the distance to the centre and the sign put back afterwards; expm1
      // keeps its precision for small distances.
      double v = std::expm1(data_.Lamda * std::abs(p - data_.AxisCentre)) * k_;
      return p < data_.AxisCentre ? -v : v;
    }
    default: return (p - data_.AxisCentre) * data_.VMaxSlow * 2 / span;
  }
}

TVelModeMapper::TVelModeMapper() : reader_(kMapperMailslot), writer_(kMapperMailslot) {
  defaults();
  // The mode is already Slow here; the call serves to broadcast the default record and set
  // lastBroadcast_.
  SetMode(MapSlow);
}

TVelModeMapper::~TVelModeMapper() {
  if (!saveOnDestruction) return;
  // An exception leaving a destructor would end the program, so a failed save is only traced.
  try {
    SaveSettings();
  } catch (const std::exception& e) { trace::printf("TVelModeMapper: settings not saved: %s", e.what()); }
}

void TVelModeMapper::broadcast() {
  lastBroadcast_ = GetTickCount();
  // Stamped into data_ itself: reader_ and writer_ use the same mailslot, and receive knows this
  // process's own record by its tick.
  data_.SendTick = lastBroadcast_;
  writer_.write(data_);
}

void TVelModeMapper::changed() {
  if (onChange) onChange(*this);
}

// Empties the mailslot and applies only the newest record. Its own last broadcast, a record equal
// to the current settings and an invalid one leave everything as it was. Nothing is broadcast from
// here, otherwise processes would answer each other's records.
void TVelModeMapper::receive() {
  VelocityMapperData last{};
  bool got = false;
  for (;;) {
    VelocityMapperData record;
    int error = 0;
    if (reader_.read(record, error) != 1) break;
    last = record;
    got = true;
  }
  if (!got || last.SendTick == lastBroadcast_ || std::memcmp(&last, &data_, sizeof last) == 0) return;
  if (const char* field = invalidField(last)) {
    trace::printf("TVelModeMapper: settings from another process dropped, invalid %s", field);
    return;
  }
  data_ = last;
  // k_ does not travel in the record and has to be derived again.
  computeK();
  changed();
}

double TVelModeMapper::MapVelocity(std::int32_t position, bool reverse) {
  receive();
  double v = VelocityOf(position);
  return reverse ? -v : v;
}

void TVelModeMapper::SetMode(int mode) {
  int previous = data_.Mode;
  set_Mode(mode);
  broadcast();
  // Silent when the mode stays the same, so an onChange handler that sets the mode it was just
  // given does not recurse.
  if (mode != previous) changed();
}

void TVelModeMapper::SetVMaxSlow(double v) {
  // An invalid value throws here, before anything is stored or sent.
  set_VMaxSlow(v);
  broadcast();
  changed();
}

void TVelModeMapper::SetVMaxFast(double v) {
  set_VMaxFast(v);
  broadcast();
  changed();
}

void TVelModeMapper::SetVMaxLog(double v) {
  set_VMaxLog(v);
  broadcast();
  changed();
}

void TVelModeMapper::SetLamda(double lamda) {
  set_Lamda(lamda);
  broadcast();
  changed();
}

void TVelModeMapper::LoadSettings() {
  std::optional<registry::Key> key;
  try {
    // If the key cannot be opened or created, the current settings stay in use.
    key = registry::Key::create(HKEY_LOCAL_MACHINE, kJoystickKey);
  } catch (const std::exception&) { return; }
  struct Entry {
    const char* name;
    double current;
  };
  Entry entries[] = {{"MaxMotorVelSlowMode", data_.VMaxSlow},
                     {"MaxMotorVelFastMode", data_.VMaxFast},
                     {"MaxMotorVelLogMode", data_.VMaxLog},
                     {"Lamda", data_.Lamda}};
  double loaded[4];
  // A missing value is first written from the current setting and then read like the others.
  // Everything is read into locals before data_ is touched, so a bad number or mode leaves the
  // settings unchanged.
  for (int i = 0; i < 4; ++i) {
    if (!key->readString(entries[i].name)) key->writeString(entries[i].name, text(entries[i].current, 6));
    loaded[i] = number(key->readString(entries[i].name).value_or(""));
  }
  if (!key->readDword("MapMode")) key->writeDword("MapMode", data_.Mode);
  DWORD mode = key->readDword("MapMode").value_or(0);
  if (mode > MapLog) throw std::runtime_error("Invalid JoyMapMode value in registry");
  int before = data_.Mode;
  data_.VMaxSlow = loaded[0];
  data_.VMaxFast = loaded[1];
  data_.VMaxLog = loaded[2];
  data_.Lamda = loaded[3];
  data_.Mode = static_cast<std::uint8_t>(mode);
  // Computes k_ for Log mode and broadcasts the loaded record. As data_.Mode already holds the new
  // mode, SetMode sees no change, which is why the comparison with the earlier mode follows.
  SetMode(static_cast<int>(mode));
  if (static_cast<int>(mode) != before) changed();
}

void TVelModeMapper::SaveSettings() {
  registry::Key key = registry::Key::create(HKEY_LOCAL_MACHINE, kJoystickKey);
  // Fifteen significant digits are what a double keeps of any decimal text, so a typed value reads
  // back as typed.
  key.writeString("MaxMotorVelSlowMode", text(data_.VMaxSlow, 15));
  key.writeString("MaxMotorVelFastMode", text(data_.VMaxFast, 15));
  key.writeString("Lamda", text(data_.Lamda, 15));
  key.writeString("MaxMotorVelLogMode", text(data_.VMaxLog, 15));
  key.writeDword("MapMode", data_.Mode);
}

std::array<int, 4>& DirectionMap() {
  static std::array<int, 4> flags = {0, 1, 1, 1};
  return flags;
}

void ReadDirectionMap() {
  auto& flags = DirectionMap();
  try {
    registry::Key key = registry::Key::create(HKEY_LOCAL_MACHINE, kJoystickKey);
    if (!key.readString("DirectionMap")) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", flags[0], flags[1], flags[2], flags[3]);
      key.writeString("DirectionMap", buffer);
    }
    // Looks only for the characters 0 and 1 and skips all others, so "0,1,1,1" and "0111" give the
    // same flags. A text with fewer digits leaves the remaining flags as they were. The comparison
    // and std::min work when one digit is absent because npos is the largest value.
    std::string rest = key.readString("DirectionMap").value_or("");
    for (int& flag : flags) {
      auto zero = rest.find('0'), one = rest.find('1');
      if (zero == std::string::npos && one == std::string::npos) break;
      flag = zero < one ? 0 : 1;
      rest.erase(0, std::min(zero, one) + 1);
    }
  } catch (const std::exception& e) { trace::printf("ReadDirectionMap: %s", e.what()); }
}

// Axis 4 shares the flag of axis 0. The axis must not be negative, as the remainder would then
// turn into a huge index.
int DirectionFlag(int axis) { return DirectionMap()[static_cast<std::size_t>(axis % 4)]; }

int MotorIndexOf(int axis) { return axis >= 0 && axis <= 3 ? axis : 1; }
