/*
 * Exercises the satellite groups and their lines purely through their COM interfaces. An engine
 * object makes a group from a built-in source, from explicit parameters or from text. The tests
 * then read the group back through its getters, its items and its serialized text, so the written
 * form serves both as expected output and as parser input. Refusals come in two forms: a plain
 * HRESULT, or DISP_E_EXCEPTION with an error record that has to be fetched straight after the
 * failing call. The closing tests cover a group made without the engine, and object lifetimes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "SpectrelModule.h"

namespace {

// Compared character by character with the built-in aluminium group and also fed to the parser, so
// a change to spacing, number format or key order shows up in both directions. FilterMode=1 is how
// FilterModeNone is written.
const char* const kAluminium =
    "XraySource=AlKa;SourceEnergy=1486.6;FilterMode=1;Satellites={ AlKaPrime, 5.6, 1 }, { AlKa3, 9.6, 7.8 }, "
    "{ AlKa4, 11.5, 3.3 }, { AlKa5, 19.8, 0.4 }, { AlKa6, 23.4, 0.3 }, { AlKBeta, 70, 2.9 };Coef_m=1;Coef_b=0;";
const char* const kUninitialised = "Use of satellite group before it is initialized";

// Checks a refusal that carries an error record. The HRESULT argument is evaluated before the body
// runs, so the record already belongs to that call when it is fetched. The ASSERT leaves only this
// helper, not the calling test, and it requires the void return type.
void expectGroupError(HRESULT hr, const std::string& message) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << message;
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error) << message;
  EXPECT_EQ(error->description, message);
  EXPECT_EQ(error->iid, IID_IXRaySatelliteGroup);
  EXPECT_EQ(error->source, "Spectrel.XRaySatelliteGroup");
}

// The -1 defaults differ from the 0.0 an empty satellite reports, so a getter that returns S_OK
// without writing its result is noticed.
struct SatelliteValues {
  std::string name;
  double separation = -1;
  double intensityPct = -1;
};

// Dereferences the pointer without a check, so the caller must pass a non-null satellite. EXPECT
// is used because ASSERT cannot appear in a function that returns a value.
SatelliteValues valuesOf(IXraySatellite* satellite) {
  SatelliteValues values;
  com::Bstr name;
  EXPECT_EQ(satellite->get_Name(name.out()), S_OK);
  values.name = name.str();
  EXPECT_EQ(satellite->get_Separation(&values.separation), S_OK);
  EXPECT_EQ(satellite->get_IntensityPct(&values.intensityPct), S_OK);
  return values;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own engine and no
// group carries over.
class SatelliteGroupTest : public testing::Test {
 protected:
  // A failed creation is recorded, but the pointer is still returned, possibly empty. A test that
  // goes through several sources should assert on it before using it.
  com::ComPtr<IXRaySatelliteGroup> builtin(EnumXraySources source) {
    com::ComPtr<IXRaySatelliteGroup> group;
    EXPECT_EQ(engine->CreateBuiltinSatelliteGroup(source, group.out()), S_OK);
    return group;
  }
  com::ComPtr<IXRaySatelliteGroup> fromParams(const char* name, double energy, EnumSatelliteFilterMode mode, double m,
                                              double b) {
    com::ComPtr<IXRaySatelliteGroup> group;
    EXPECT_EQ(engine->CreateSatelliteGroup(com::Bstr(name), energy, mode, m, b, group.out()), S_OK);
    return group;
  }
  // The index may hold a position or a name. If no satellite comes back, the -1 defaults are
  // returned instead of dereferencing null, so the test can go on and report its own mismatch.
  SatelliteValues item(IXRaySatelliteGroup* group, const com::Variant& index, bool adjusted = false) {
    com::ComPtr<IXraySatellite> satellite;
    HRESULT hr = adjusted ? group->get_AdjustedItem(index, satellite.out()) : group->get_Item(index, satellite.out());
    EXPECT_EQ(hr, S_OK);
    return satellite ? valuesOf(satellite.get()) : SatelliteValues{};
  }
  std::string serialized(IXRaySatelliteGroup* group) {
    com::Bstr text;
    EXPECT_EQ(group->Serialize(text.out()), S_OK);
    return text.str();
  }

  com::ComPtr<IDataReductionEngine> engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
};

TEST(XRaySatellite, MadeThroughItsProgIdHoldsAnEmptyLine) {
  auto satellite = com::createObject<IXraySatellite>("Spectrel.XRaySatellite");
  SatelliteValues values = valuesOf(satellite.get());
  EXPECT_EQ(values.name, "");
  // valuesOf starts from -1, so a zero here proves that the getter really wrote it.
  EXPECT_EQ(values.separation, 0.0);
  EXPECT_EQ(values.intensityPct, 0.0);
  EXPECT_EQ(satellite->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(satellite->get_Separation(nullptr), E_POINTER);
  EXPECT_EQ(satellite->get_IntensityPct(nullptr), E_POINTER);
}

TEST_F(SatelliteGroupTest, BuiltinAluminiumGroupIsWrittenExactly) {
  auto group = builtin(SrcAl);
  EXPECT_EQ(serialized(group.get()), kAluminium);
  LONG count = 0;
  EXPECT_EQ(group->get_Count(&count), S_OK);
  EXPECT_EQ(count, 6);
  com::Bstr source;
  EXPECT_EQ(group->get_Source(source.out()), S_OK);
  EXPECT_EQ(source, "AlKa");
  double energy = 0;
  EXPECT_EQ(group->get_SourceEnergy(&energy), S_OK);
  EXPECT_EQ(energy, 1486.6);
}

TEST_F(SatelliteGroupTest, EachSourceGivesItsBuiltinGroup) {
  struct Case {
    EnumXraySources source;
    const char* name;
    EnumSatelliteFilterMode mode;
  };
  const Case cases[] = {{SrcMono, "Mono", FilterModeMono}, {SrcAl, "AlKa", FilterModeNone},
                        {SrcMg, "MgKa", FilterModeNone},   {SrcAg, "AgKa", FilterModeNone},
                        {SrcMo, "Mo", FilterModeNone},     {SrcSi, "Si", FilterModeNone},
                        {SrcTi, "Ti", FilterModeNone},     {SrcZr, "Zr", FilterModeNone},
                        {SrcHeI, "HeI", FilterModeNone},   {SrcHeII, "HeII", FilterModeNone}};
  for (const Case& c : cases) {
    auto group = builtin(c.source);
    ASSERT_TRUE(group) << c.name;
    com::Bstr source;
    group->get_Source(source.out());
    EXPECT_EQ(source, c.name);
    // Starts from a mode that no row expects, so a getter that leaves the variable untouched fails
    // the comparison. The return codes of both getters are ignored for the same reason: the values
    // tell enough.
    EnumSatelliteFilterMode mode = FilterModeAdjust;
    group->get_filterMode(&mode);
    EXPECT_EQ(mode, c.mode) << c.name;
  }
  com::ComPtr<IXRaySatelliteGroup> none;
  // Values on either side of the accepted sources, 10 and -1, must be refused and leave the result
  // pointer empty.
  EXPECT_EQ(engine->CreateBuiltinSatelliteGroup(static_cast<EnumXraySources>(10), none.out()), E_INVALIDARG);
  EXPECT_EQ(engine->CreateBuiltinSatelliteGroup(static_cast<EnumXraySources>(-1), none.out()), E_INVALIDARG);
  EXPECT_FALSE(none);
  EXPECT_EQ(engine->CreateBuiltinSatelliteGroup(SrcAl, nullptr), E_POINTER);
}

TEST_F(SatelliteGroupTest, ItemSelectsByNameWithoutCaseOrByPosition) {
  auto group = builtin(SrcAl);
  // The lookup ignores case, but the item comes back with its stored spelling: "ALKA3" yields
  // "AlKa3".
  SatelliteValues byName = item(group.get(), com::Variant("ALKA3"));
  EXPECT_EQ(byName.name, "AlKa3");
  EXPECT_EQ(byName.separation, 9.6);
  EXPECT_DOUBLE_EQ(byName.intensityPct, 7.8);
  // Positions count from 1, so 2 is AlKa3 and 6 is the last line, AlKBeta. Short and double
  // variants are accepted as positions as well as LONG ones.
  EXPECT_EQ(item(group.get(), com::Variant(2)).name, "AlKa3");
  EXPECT_EQ(item(group.get(), com::Variant(short{6})).name, "AlKBeta");
  EXPECT_EQ(item(group.get(), com::Variant(1.0)).name, "AlKaPrime");
}

TEST_F(SatelliteGroupTest, ItemRefusesPositionsOutsideTheGroupAndUnknownNames) {
  auto group = builtin(SrcAl);
  // The aluminium group has six lines, so valid positions run from 1 to 6; 0 and 7 are the nearest
  // values outside.
  for (LONG position : {0, -1, 7}) {
    com::ComPtr<IXraySatellite> satellite;
    EXPECT_EQ(group->get_Item(com::Variant(position), satellite.out()), E_INVALIDARG) << position;
    EXPECT_EQ(group->get_AdjustedItem(com::Variant(position), satellite.out()), E_INVALIDARG) << position;
  }
  com::ComPtr<IXraySatellite> satellite;
  // An unknown name gives an error record naming both the satellite and the group, whereas a bad
  // position gives only E_INVALIDARG.
  expectGroupError(group->get_Item(com::Variant("AlKa9"), satellite.out()), "Satellite AlKa9 not found in group AlKa");
  EXPECT_EQ(group->get_Item(com::Variant::null(), satellite.out()), DISP_E_TYPEMISMATCH);
  // The two getters differ on a null result pointer: get_Item answers E_INVALIDARG,
  // get_AdjustedItem E_POINTER.
  EXPECT_EQ(group->get_Item(com::Variant(1), nullptr), E_INVALIDARG);
  EXPECT_EQ(group->get_AdjustedItem(com::Variant(1), nullptr), E_POINTER);
  ASSERT_EQ(group->get_Item(com::Variant(1), satellite.out()), S_OK);
  // The result slot must be null on entry. This raw copy holds no reference of its own; satellite
  // keeps the object alive while both getters refuse the filled slot.
  IXraySatellite* occupied = satellite.get();
  EXPECT_EQ(group->get_Item(com::Variant(1), &occupied), E_INVALIDARG);
  EXPECT_EQ(group->get_AdjustedItem(com::Variant(1), &occupied), E_INVALIDARG);
}

TEST_F(SatelliteGroupTest, AdjustedItemFollowsTheFilterMode) {
  auto group = fromParams("Test", 1000.0, FilterModeAdjust, 0.5, 1.0);
  ASSERT_EQ(group->AddSatellite(com::Bstr("s"), 10.0, 5.0), S_OK);
  // The adjusted intensity scales with the separation: 5 * (0.5 * 10 + 1) = 30. The plain item
  // below still reports the stored 5.
  EXPECT_DOUBLE_EQ(item(group.get(), com::Variant(1), true).intensityPct, 30.0);
  EXPECT_DOUBLE_EQ(item(group.get(), com::Variant(1)).intensityPct, 5.0);
  ASSERT_EQ(group->put_filterMode(FilterModeMono), S_OK);
  // In mono mode the adjusted copy has no intensity at all, whatever the coefficients are.
  EXPECT_EQ(item(group.get(), com::Variant(1), true).intensityPct, 0.0);
  ASSERT_EQ(group->put_filterMode(FilterModeNone), S_OK);
  EXPECT_DOUBLE_EQ(item(group.get(), com::Variant(1), true).intensityPct, 5.0);
  // An unknown mode is stored as given; the adjusted copy then keeps the stored intensity.
  ASSERT_EQ(group->put_filterMode(static_cast<EnumSatelliteFilterMode>(7)), S_OK);
  EXPECT_DOUBLE_EQ(item(group.get(), com::Variant(1), true).intensityPct, 5.0);
}

TEST_F(SatelliteGroupTest, ItemsAreIndependentCopies) {
  auto group = fromParams("Test", 1000.0, FilterModeNone, 1.0, 0.0);
  ASSERT_EQ(group->AddSatellite(com::Bstr("s"), 2.0, 10.0), S_OK);
  // The copy is taken while the mode is FilterModeNone. Switching the group to mono afterwards
  // would turn a live view's intensity into 0, so the unchanged 10 shows that the adjustment is
  // fixed when the item is fetched.
  com::ComPtr<IXraySatellite> before;
  ASSERT_EQ(group->get_AdjustedItem(com::Variant(1), before.out()), S_OK);
  ASSERT_EQ(group->put_filterMode(FilterModeMono), S_OK);
  EXPECT_DOUBLE_EQ(valuesOf(before.get()).intensityPct, 10.0);
}

TEST_F(SatelliteGroupTest, SettersAndAddSatelliteChangeTheWrittenText) {
  auto group = fromParams("MgKa", 1253.6, FilterModeNone, 1.0, 0.0);
  // A group without lines still writes its Satellites key, with nothing between "=" and ";".
  EXPECT_EQ(serialized(group.get()), "XraySource=MgKa;SourceEnergy=1253.6;FilterMode=1;Satellites=;Coef_m=1;Coef_b=0;");
  ASSERT_EQ(group->put_filterMode(FilterModeAdjust), S_OK);
  ASSERT_EQ(group->put_FilterCoefm(0.25), S_OK);
  ASSERT_EQ(group->put_FilterCoefb(-1.5), S_OK);
  ASSERT_EQ(group->AddSatellite(com::Bstr("a"), 1.5, 10.0), S_OK);
  // Adding the same line twice is allowed: names need not be unique, and both entries are written
  // in the order they were added.
  ASSERT_EQ(group->AddSatellite(com::Bstr("a"), 1.5, 10.0), S_OK);
  EXPECT_EQ(serialized(group.get()),
            "XraySource=MgKa;SourceEnergy=1253.6;FilterMode=2;Satellites={ a, 1.5, 10 }, { a, 1.5, 10 };"
            "Coef_m=0.25;Coef_b=-1.5;");
  double value = 0;
  EXPECT_EQ(group->get_FilterCoefm(&value), S_OK);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(group->get_FilterCoefb(&value), S_OK);
  EXPECT_EQ(value, -1.5);
}

TEST_F(SatelliteGroupTest, NullResultPointersAreRefused) {
  auto group = builtin(SrcMg);
  EXPECT_EQ(group->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(group->get_Source(nullptr), E_POINTER);
  EXPECT_EQ(group->get_SourceEnergy(nullptr), E_POINTER);
  EXPECT_EQ(group->get_filterMode(nullptr), E_POINTER);
  EXPECT_EQ(group->get_FilterCoefm(nullptr), E_POINTER);
  EXPECT_EQ(group->get_FilterCoefb(nullptr), E_POINTER);
  EXPECT_EQ(group->Serialize(nullptr), E_POINTER);
  EXPECT_EQ(group->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(SatelliteGroupTest, EnumerationIsNotOffered) {
  auto group = builtin(SrcMg);
  // Starts as a non-null pointer so that the clearing is visible: the call must set the result to
  // null even though it fails. The cast value is only a marker and is never dereferenced.
  IUnknown* enumerator = reinterpret_cast<IUnknown*>(group.get());
  EXPECT_EQ(group->get__NewEnum(&enumerator), E_NOTIMPL);
  EXPECT_EQ(enumerator, nullptr);
}

TEST_F(SatelliteGroupTest, TextReadBackGivesTheSameGroup) {
  com::ComPtr<IXRaySatelliteGroup> group;
  ASSERT_EQ(engine->CreateSatelliteGroupFromString(com::Bstr(kAluminium), group.out()), S_OK);
  // Selected by position because the parsed name keeps its leading blank and so differs from the
  // built-in one.
  SatelliteValues first = item(group.get(), com::Variant(1));
  EXPECT_EQ(first.name, " AlKaPrime");  // the blank after "{" belongs to the name
  EXPECT_EQ(first.separation, 5.6);
  EXPECT_DOUBLE_EQ(first.intensityPct, 1.0);
  EXPECT_EQ(item(group.get(), com::Variant(6)).separation, 70.0);
}

TEST_F(SatelliteGroupTest, TextIsWrittenAndReadInTheCLocale) {
  // A null locale argument only queries. The result is copied into a string because later
  // setlocale calls may overwrite the buffer it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma installed";
  auto group = fromParams("MgKa", 1253.6, FilterModeAdjust, 0.5, 1.0);
  // With a decimal comma 1.5 would become "1,5", which would also clash with the commas between
  // the fields of a satellite.
  group->AddSatellite(com::Bstr("a"), 1.5, 12.5);
  const std::string text = serialized(group.get());
  com::ComPtr<IXRaySatelliteGroup> readBack;
  HRESULT hr = engine->CreateSatelliteGroupFromString(com::Bstr(text), readBack.out());
  // Restored before any ASSERT can leave the test, otherwise a failure would carry the German
  // locale into the tests that follow. That is why hr is kept and checked only further down.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, "XraySource=MgKa;SourceEnergy=1253.6;FilterMode=2;Satellites={ a, 1.5, 12.5 };Coef_m=0.5;Coef_b=1;");
  ASSERT_EQ(hr, S_OK);
  double energy = 0;
  readBack->get_SourceEnergy(&energy);
  EXPECT_EQ(energy, 1253.6);
  EXPECT_DOUBLE_EQ(item(readBack.get(), com::Variant(1)).intensityPct, 12.5);
}

TEST_F(SatelliteGroupTest, RefusedTextsAreReportedByTheEngine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The first text lacks Coef_b, the second has every key but an energy that is not a number; each
  // has its own message.
  const Case cases[] = {
      {"XraySource=AlKa;SourceEnergy=1486.6;FilterMode=1;Satellites=;Coef_m=1;",
       "TSatellite group incompletely specified in string"},
      {"XraySource=AlKa;SourceEnergy=abc;FilterMode=1;Satellites=;Coef_m=1;Coef_b=0;",
       "'abc' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    com::ComPtr<IXRaySatelliteGroup> group;
    EXPECT_EQ(engine->CreateSatelliteGroupFromString(com::Bstr(c.text), group.out()), DISP_E_EXCEPTION);
    EXPECT_FALSE(group);
    auto error = com::takeErrorInfo();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, c.message);
    // A parsing failure is reported in the engine's name, not the group's, so expectGroupError
    // cannot be used here.
    EXPECT_EQ(error->iid, IID_IDataReductionEngine);
    EXPECT_EQ(error->source, "Spectrel.DataReductionEngine");
  }
  EXPECT_EQ(engine->CreateSatelliteGroupFromString(com::Bstr(kAluminium), nullptr), E_POINTER);
  EXPECT_EQ(engine->CreateSatelliteGroup(com::Bstr("x"), 1, FilterModeNone, 1, 0, nullptr), E_POINTER);
}

TEST(XRaySatelliteGroup, MadeThroughItsProgIdRefusesEveryMember) {
  auto group = com::createObject<IXRaySatelliteGroup>("Spectrel.XRaySatelliteGroup");
  LONG count = 0;
  double value = 0;
  EnumSatelliteFilterMode mode = FilterModeNone;
  com::Bstr text;
  com::ComPtr<IXraySatellite> satellite;
  IUnknown* enumerator = nullptr;
  // The calls are wrapped in lambdas so that they run one at a time in the loop below. Calling
  // them while building the list would leave several failures behind before the first error record
  // was read.
  const std::vector<std::function<HRESULT()>> members = {
      [&] { return group->get_Count(&count); },
      [&] { return group->get_Item(com::Variant(1), satellite.out()); },
      [&] { return group->get_AdjustedItem(com::Variant(1), satellite.out()); },
      [&] { return group->get_Source(text.out()); },
      [&] { return group->get_SourceEnergy(&value); },
      [&] { return group->get_filterMode(&mode); },
      [&] { return group->put_filterMode(FilterModeAdjust); },
      [&] { return group->get_FilterCoefm(&value); },
      [&] { return group->put_FilterCoefm(2.0); },
      [&] { return group->get_FilterCoefb(&value); },
      [&] { return group->put_FilterCoefb(2.0); },
      [&] { return group->Serialize(text.out()); },
      [&] { return group->AddSatellite(com::Bstr("a"), 1.0, 1.0); },
      [&] { return group->get__NewEnum(&enumerator); },
  };
  for (const auto& member : members) expectGroupError(member(), kUninitialised);
  // A null result of AdjustedItem is checked before the group.
  EXPECT_EQ(group->get_AdjustedItem(com::Variant(1), nullptr), E_POINTER);
}

TEST(XRaySatelliteGroup, GroupsAndSatellitesAreFreedWithTheirLastReference) {
  // Read before any object of this test exists. The inner block then makes every smart pointer go
  // out of scope before the count is compared again.
  const long before = com::Module::lockCount();
  {
    auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    com::ComPtr<IXRaySatelliteGroup> group;
    ASSERT_EQ(engine->CreateBuiltinSatelliteGroup(SrcAl, group.out()), S_OK);
    // The group must stay usable after its engine is released, and likewise the satellite after
    // its group is reset below.
    engine.reset();
    com::ComPtr<IXraySatellite> satellite;
    ASSERT_EQ(group->get_Item(com::Variant(1), satellite.out()), S_OK);
    group.reset();
    EXPECT_EQ(valuesOf(satellite.get()).name, "AlKaPrime");
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

}  // namespace
