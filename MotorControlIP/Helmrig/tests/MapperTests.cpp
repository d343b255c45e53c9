/*
 * Checks the velocity mapper at three levels: the bare mapping of an axis position to a velocity,
 * the settings kept in the registry, and the records that mappers exchange over a mailslot. The
 * tests of the bare mapping use TVelModeMapperBase alone. Those that touch the registry or the
 * mailslot run on the MapperTest fixture and use TVelModeMapper, whose destructor saves its
 * settings unless saveOnDestruction is cleared. The direction map is reached through free
 * functions, so its state is shared between tests and has to be put back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "helmrigcore/VelocityMapper.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

class MapperTest : public testing::MachineRootTest {
 protected:
  // Uses create rather than open, so a test can reach the key whether or not a mapper has made it
  // yet.
  registry::Key settings() { return registry::Key::create(HKEY_LOCAL_MACHINE, kJoystickKey); }

  kernel::VirtualClock clock{1000};
};

TEST(VelocityOf, Table) {
  struct Case {
    int mode;
    std::int32_t position;
    double velocity;
  };
  // Positions run from 0 to 65536 with rest at 32768, and those beyond an end, such as 70000 or
  // -5, give the velocity of that end. The last Log case lies 10000 above the centre: 5.5 *
  // (e^(0.0003 * 10000) - 1) / (e^(0.0003 * 32768) - 1) is about 0.0056, where a straight line
  // would give about 1.68.
  const Case cases[] = {
      {MapSlow, 65536, 2.73}, {MapFast, 65536, 5.5},  {MapLog, 65536, 5.5}, {MapSlow, 0, -2.73},
      {MapFast, 0, -5.5},     {MapLog, 0, -5.5},      {MapSlow, 32768, 0},  {MapFast, 32768, 0},
      {MapLog, 32768, 0},     {MapSlow, 70000, 2.73}, {MapFast, -5, -5.5},  {MapLog, 42768, 0.0056},
  };
  for (const auto& c : cases) {
    TVelModeMapperBase mapper;
    mapper.set_Mode(c.mode);
    EXPECT_NEAR(mapper.VelocityOf(c.position), c.velocity, 1e-4) << c.mode << " " << c.position;
  }
  TVelModeMapperBase log;
  log.set_Mode(MapLog);
  EXPECT_NEAR(log.K(), 0.000296, 1e-6);
}

TEST(VelocityOf, SettersRefuseAndKeep) {
  TVelModeMapperBase mapper;
  // A zero Lamda is refused silently and the default stays, whereas the velocity setters below
  // refuse zero by throwing.
  mapper.set_Lamda(0);
  EXPECT_EQ(mapper.data().Lamda, 0.0003);
  const std::pair<void (TVelModeMapperBase::*)(double), const char*> setters[] = {
      {&TVelModeMapperBase::set_VMaxSlow, "TVelModeMapper::set_VMaxSlow(): velocity <= 0"},
      {&TVelModeMapperBase::set_VMaxFast, "TVelModeMapper::set_VMaxFast(): velocity <= 0"},
      {&TVelModeMapperBase::set_VMaxLog, "TVelModeMapper::set_VMaxLog(): velocity <= 0"},
  };
  for (auto [setter, text] : setters) {
    try {
      (mapper.*setter)(0);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), text); }
  }
  EXPECT_EQ(mapper.data().VMaxSlow, 2.73);
}

TEST(VelocityMapperData, ByteLayout) {
  TVelModeMapperBase mapper;
  mapper.set_Mode(MapFast);
  // These offsets matter because the record travels between processes as raw bytes. Moving a
  // field, or leaving the gaps at 45 to 47 and 52 to 55 unset, fails here. The fields are copied
  // out with memcpy because a byte array may not be aligned for a double.
  unsigned char bytes[56];
  std::memcpy(bytes, &mapper.data(), sizeof bytes);
  double lamda;
  std::int32_t axisMax;
  std::memcpy(&lamda, bytes + 24, 8);
  std::memcpy(&axisMax, bytes + 32, 4);
  EXPECT_EQ(lamda, 0.0003);
  EXPECT_EQ(axisMax, 65536);
  EXPECT_EQ(bytes[44], MapFast);
  for (int i : {45, 46, 47, 52, 53, 54, 55}) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(MapperTest, LoadWritesMissingValuesAndRefusesABadMode) {
  TVelModeMapper mapper;
  // Without this the destructor would write the mapper's settings to the registry as well.
  mapper.saveOnDestruction = false;
  mapper.LoadSettings();
  EXPECT_EQ(settings().readString("MaxMotorVelSlowMode"), "2.73");
  EXPECT_EQ(settings().readString("Lamda"), "0.0003");
  EXPECT_EQ(settings().readDword("MapMode"), 0u);
  settings().writeDword("MapMode", 3);
  try {
    mapper.LoadSettings();
    ADD_FAILURE() << "mode 3 loaded";
  } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "Invalid JoyMapMode value in registry"); }
  // The mode in use before the failed load is kept.
  EXPECT_EQ(mapper.data().Mode, MapSlow);
}

TEST_F(MapperTest, SettingsRoundTripInAnyLocale) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = before ? before : "C";
  // German writes a decimal comma, so number text that followed the locale would store 4,25 and
  // fail below.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  {
    // The inner scope ends this mapper, and its destructor does the saving that the second mapper
    // then loads.
    TVelModeMapper mapper;
    mapper.SetVMaxFast(4.25);
    mapper.SetLamda(0.00025);
    mapper.SetMode(MapLog);
  }
  EXPECT_EQ(settings().readString("MaxMotorVelFastMode"), "4.25");
  int changes = 0;
  TVelModeMapper loaded;
  loaded.saveOnDestruction = false;
  loaded.onChange = [&](TVelModeMapper&) { ++changes; };
  loaded.LoadSettings();
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(loaded.data().VMaxFast, 4.25);
  EXPECT_EQ(loaded.data().Lamda, 0.00025);
  EXPECT_EQ(loaded.data().Mode, MapLog);
  // One load reports once, even though it changes three settings.
  EXPECT_EQ(changes, 1);
}

TEST_F(MapperTest, DirectionMapDigitsInAnySeparation) {
  DirectionMap() = {0, 1, 1, 1};
  ReadDirectionMap();
  EXPECT_EQ(settings().readString("DirectionMap"), "0,1,1,1");
  // Cleared first, so the ones expected below can come only from the registry text. Its two digits
  // fill the first two entries.
  DirectionMap() = {0, 0, 0, 0};
  settings().writeString("DirectionMap", "1 1");
  ReadDirectionMap();
  EXPECT_EQ(DirectionMap(), (std::array<int, 4>{1, 1, 0, 0}));
  EXPECT_EQ(DirectionFlag(5), 1);
  EXPECT_EQ(MotorIndexOf(3), 3);
  EXPECT_EQ(MotorIndexOf(4), 1);
  // Restores the shared map for whichever test runs next.
  DirectionMap() = {0, 1, 1, 1};
}

TEST_F(MapperTest, RecordsOfOtherSendersReplaceValidSettingsOnly) {
  TVelModeMapper mapper;
  mapper.saveOnDestruction = false;
  int changes = 0;
  mapper.onChange = [&](TVelModeMapper&) { ++changes; };
  mapper.SetMode(MapFast);
  ASSERT_EQ(changes, 1);
  EXPECT_NEAR(mapper.MapVelocity(65536, false), 5.5, 1e-9);
  EXPECT_EQ(changes, 1) << "its own broadcast changes nothing";

  TMailslotBroadcaster<VelocityMapperData, 1> peer(kMapperMailslot);
  VelocityMapperData record = mapper.data();
  record.VMaxFast = 3.0;
  // The tick is moved off the mapper's own, so the record differs from the mapper's last broadcast
  // in more than its velocity.
  record.SendTick = mapper.data().SendTick + 7;
  ASSERT_EQ(peer.write(record), 0);
  // MapVelocity takes in the waiting record before it maps, and the true argument reverses the
  // sign.
  EXPECT_NEAR(mapper.MapVelocity(65536, true), -3.0, 1e-9);
  EXPECT_EQ(changes, 2);

  for (auto spoil : std::initializer_list<void (*)(VelocityMapperData&)>{
           [](VelocityMapperData& d) { d.VMaxSlow = -1; }, [](VelocityMapperData& d) { d.Lamda = std::nan(""); },
           [](VelocityMapperData& d) { d.AxisMin = d.AxisMax; }, [](VelocityMapperData& d) { d.Mode = 5; },
           [](VelocityMapperData& d) { d.AxisCentre = d.AxisMax + 1; }}) {
    VelocityMapperData bad = mapper.data();
    // Marks the record: if it were accepted despite its one spoiled field, full deflection would
    // no longer give 3.0. NaN is worth its own case because a test such as Lamda <= 0 is false for
    // it.
    bad.VMaxFast = 1.0;
    bad.SendTick += 11;
    spoil(bad);
    ASSERT_EQ(peer.write(bad), 0);
    EXPECT_NEAR(mapper.MapVelocity(65536, false), 3.0, 1e-9);
  }
  EXPECT_EQ(changes, 2);
}

}  // namespace
