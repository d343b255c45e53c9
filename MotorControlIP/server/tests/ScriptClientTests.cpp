/*
 * Drives the motor control server as a COM client would, by ProgID, CLSID, dispatch name and
 * direct interface call, and compares the results with literal values. The velocity tests also
 * read the command text that reached a simulated controller. That log is read from where the last
 * look ended, so creating an object through the fixture empties it and a later look covers just
 * the steps in between. The virtual clock has to be advanced before a running speed is read. Other
 * tests look at registry keys, interface identities, member tables, status words and a failed
 * connection.
 */
#include <gtest/gtest.h>

#include <optional>

#include "motorlink/JoystickContention.h"
#include "MotorAxisStatusImpl.h"
#include "ServerTest.h"
#include "com/Dispatch.h"
#include "registry/Key.h"

namespace {

std::string guidText(const GUID& guid) { return com::toString(guid); }

// A key that cannot be opened gives nullopt, which differs from every text. A comparison with an
// expected text then fails instead of crashing, and the result taken as a truth value tells
// whether the key is there.
std::optional<std::string> registryText(const std::string& key, const std::string& value = "") {
  auto opened = registry::Key::open(HKEY_CLASSES_ROOT, key);
  if (!opened) return std::nullopt;
  return opened->readString(value);
}

class RegistrationTest : public testing::MachineRootTest {};

TEST_F(RegistrationTest, TheRegisteredClassesCarryTheirDescriptionsApartmentThreadingAndProgIds) {
  // The library is located from the address of a function inside it, so the test needs no file
  // name. ASSERT ends the test here, because without the registration each row below would fail as
  // well.
  ASSERT_EQ(com::registerServerLibrary(com::libraryPathOf(reinterpret_cast<const void*>(&motorcontrol::serverModule))),
            S_OK);
  struct Row {
    GUID clsid;
    const char* progId;
    const char* description;
  };
  const Row rows[] = {
      {CLSID_TarnexMotorControl, "TarnexMotorControlLib.TarnexMotorControl", "Tarnex stage motor controller"},
      {CLSID_MotorVelocityController, "TarnexMotorControlLib.MotorVelocityController",
       "Controls motor velocities as per joystick driven"},
      {CLSID_MotorAxisStatus, "TarnexMotorControlLib.MotorAxisStatus", ""},
  };
  for (const auto& row : rows) {
    const std::string clsidKey = "CLSID\\" + guidText(row.clsid);
    EXPECT_EQ(registryText(clsidKey), std::optional<std::string>(row.description)) << row.progId;
    EXPECT_EQ(registryText(clsidKey + "\\InprocServer32", "ThreadingModel"), std::optional<std::string>("Apartment"));
    // The link is checked in both directions: this key leads from the class to its name, the next
    // one from the name to the class, which is the way a script creates an object.
    EXPECT_EQ(registryText(clsidKey + "\\ProgID"), std::optional<std::string>(row.progId));
    EXPECT_EQ(registryText(std::string(row.progId) + "\\CLSID"), std::optional<std::string>(guidText(row.clsid)));
  }
  // The type library declares this class, but registration must leave no CLSID key for it.
  EXPECT_FALSE(registryText("CLSID\\" + guidText(CLSID_IPMotorController))) << "declared only";
  EXPECT_TRUE(registryText("TypeLib\\" + guidText(LIBID_TarnexMotorControlLib) + "\\1.0"));
}

using AggregationTest = ServerTest;

TEST_F(AggregationTest, EveryRegisteredClassTakesAnOuterObject) {
  // The status object serves only as a controlling unknown. It is declared outside the loop so
  // that it outlives the inner objects, whose interfaces pass their reference counting on to the
  // outer object.
  const com::ComPtr<IUnknown> outer = TMotorAxisStatusImpl::make(FastStatusStruct{}, 0).query<IUnknown>();
  for (const GUID& clsid : {CLSID_TarnexMotorControl, CLSID_MotorVelocityController, CLSID_MotorAxisStatus}) {
    com::ComPtr<IUnknown> inner;
    // COM allows an aggregated object to be asked for IUnknown only. The pointer returned is the
    // inner object's own IUnknown, hence different from the outer one, and the sole way to reach
    // the inner IDispatch here.
    ASSERT_EQ(CoCreateInstance(clsid, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()), S_OK)
        << guidText(clsid);
    EXPECT_NE(inner.get(), outer.get());
    com::ComPtr<IDispatch> face;
    EXPECT_EQ(inner->QueryInterface(IDispatch::iid, face.outVoid()), S_OK) << guidText(clsid);
  }
}

TEST(TypeLibrary, DeclaresTheIdentitiesOfTheServer) {
  EXPECT_EQ(guidText(LIBID_TarnexMotorControlLib), "{07AD3A41-49D1-11D2-9B7D-00009410E74A}");
  // Clients bind to these values, so they are spelled out as text instead of being compared with
  // the constants they came from.
  const std::pair<GUID, const char*> identities[] = {
      {IID_ITarnexMotorControl, "{07AD3A42-49D1-11D2-9B7D-00009410E74A}"},
      {IID_IIPMotorController, "{53715E54-6A6D-40D8-BD85-53D3F49FD41D}"},
      {IID_IMotorVelocityController, "{78992E6F-847F-4E3B-A71C-7FCA515841AA}"},
      {IID_IMotorAxisStatus, "{A27F906F-9FBF-42D9-8E42-DABEC94E5F89}"},
      {DIID_DIMotorControlXEvents, "{3AC5DBE7-3072-11D2-9B6A-00009410E74A}"},
      {DIID_DI_IPMotorConrolEvents, "{F42405DD-B486-4077-A825-1CEF89B7F36F}"},
      {DIID_IMotorVelocityControllerEvents, "{2EDFBA0B-E455-4717-B85B-2CDC232D22AC}"},
      {CLSID_TarnexMotorControl, "{07AD3A44-49D1-11D2-9B7D-00009410E74A}"},
      {CLSID_MotorVelocityController, "{79AFEA5C-8FDE-40A1-A4B8-A310062A88D7}"},
      {CLSID_MotorAxisStatus, "{9E5B8687-2965-40D1-80D9-3F51CCC9D1E8}"},
      {CLSID_IPMotorController, "{A71B6576-5F95-4C40-A6EE-08AC023775C5}"},
  };
  for (const auto& [guid, text] : identities) EXPECT_EQ(guidText(guid), text);
  for (const auto& decl : TarnexMotorControlLib_coclasses) {
    // Both sides are truth values: MotorAxisStatus has to be marked as not creatable and every
    // other coclass in the table as creatable. The mark does not stop CoCreateInstance, which a
    // test below uses on that very class.
    EXPECT_EQ(decl.creatable, decl.clsid != CLSID_MotorAxisStatus) << decl.name;
  }
}

// The members of IIPMotorController in slot order with their DISPIDs and call kinds.
struct Slot {
  const char* name;
  DISPID id;
  WORD kind;
};
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT, M = DISPATCH_METHOD;
// The order is that of the slots, not of the DISPIDs: putting MotorXSlew (29) comes before the
// MotorYSlew pair, while getting it follows MotorRMS (41). A property that can be read and written
// takes two rows with one DISPID, as MotorXAvailable does with 5. Moving a row shifts the slots
// after it.
const Slot kSlots[] = {
    {"MotorXState", 1, G},
    {"MotorYState", 2, G},
    {"MotorZState", 3, G},
    {"MotorRState", 4, G},
    {"MotorXAvailable", 5, G},
    {"MotorXAvailable", 5, P},
    {"MotorYAvailable", 6, G},
    {"MotorYAvailable", 6, P},
    {"MotorZAvailable", 7, G},
    {"MotorZAvailable", 7, P},
    {"MotorRAvailable", 8, G},
    {"MotorRAvailable", 8, P},
    {"X", 9, G},
    {"Y", 10, G},
    {"Z", 11, G},
    {"R", 12, G},
    {"ReInitMotor", 13, M},
    {"RotateContinuous", 14, M},
    {"StopRotation", 15, M},
    {"HomeX", 16, M},
    {"HomeY", 17, M},
    {"HomeZ", 18, M},
    {"HomeR", 19, M},
    {"StopX", 20, M},
    {"StopY", 21, M},
    {"StopZ", 22, M},
    {"StopR", 23, M},
    {"StopAllMotors", 24, M},
    {"MoveX", 25, M},
    {"MoveY", 26, M},
    {"MoveZ", 27, M},
    {"MoveR", 28, M},
    {"MotorXSlew", 29, P},
    {"MotorYSlew", 30, G},
    {"MotorYSlew", 30, P},
    {"MotorZSlew", 31, G},
    {"MotorZSlew", 31, P},
    {"MotorRSlew", 32, G},
    {"MotorRSlew", 32, P},
    {"WaitForXMotor", 33, M},
    {"WaitForYMotor", 34, M},
    {"WaitForZMotor", 35, M},
    {"WaitForRMotor", 36, M},
    {"WaitForAllMotors", 37, M},
    {"MotorXMS", 38, G},
    {"MotorXMS", 38, P},
    {"MotorYMS", 39, G},
    {"MotorYMS", 39, P},
    {"MotorZMS", 40, G},
    {"MotorZMS", 40, P},
    {"MotorRMS", 41, G},
    {"MotorRMS", 41, P},
    {"MotorXSlew", 29, G},
    {"JoyStickMonitorEnabled", 42, G},
    {"JoyStickMonitorEnabled", 42, P},
    {"QueryLimitSwitch", 44, M},
    {"AxisStatus", 49, G},
    {"KillMotors", 50, M},
    {"Command6K", 51, M},
    {"Reinitialize", 52, M},
    {"SendDRIVE", 46, M},
    {"AxisResolution", 43, G},
    {"Connected", 45, G},
    {"SystemStatus", 47, G},
    {"SystemStatusBit", 48, G},
    {"ErrorStatus", 53, G},
    {"ErrorStatusBit", 54, G},
    {"SendTCMDER", 55, M},
};

using MotorControlMembers = RegisteredServerTest;

TEST_F(MotorControlMembers, SitInSlotOrderAndAnswerTheirNamesWithTheirDispatchIds) {
  const auto& table = com::dispatch::tableOf<IIPMotorController>();
  // The loop below indexes kSlots up to table.count, so a longer table would read past its end if
  // this did not stop the test.
  ASSERT_EQ(table.count, std::size(kSlots));
  for (std::size_t i = 0; i < table.count; ++i) {
    EXPECT_STREQ(table.members[i].name, kSlots[i].name) << "slot " << i + 1;
    EXPECT_EQ(table.members[i].id, kSlots[i].id) << kSlots[i].name;
    EXPECT_EQ(table.members[i].kind, kSlots[i].kind) << kSlots[i].name;
  }
  EXPECT_EQ(com::dispatch::tableOf<ITarnexMotorControl>().count, 56u);

  // The object is created as TarnexMotorControl, yet it is asked for the names of
  // IIPMotorController and must give the same ids. A property with two rows is simply asked twice,
  // since a name lookup knows no call kind.
  auto control = com::createObject<IDispatch>("TarnexMotorControlLib.TarnexMotorControl");
  for (const auto& slot : kSlots) {
    std::string name = slot.name;
    OLECHAR* names[] = {name.data()};
    // DISPID_UNKNOWN is -1, which no row uses, so an id that was never written cannot pass for a
    // match.
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK) << slot.name;
    EXPECT_EQ(id, slot.id) << slot.name;
  }
}

// A velocity controller by its ProgID on the in-process simulator and the virtual clock.
class VelocityControllerTest : public ServerTest {
 protected:
  com::ComPtr<IDispatch> create() {
    auto made = com::createObject<IDispatch>(motorcontrol::kVelocityControllerProgId);
    // Discards what creation sent, so that a test sees only the commands it causes itself.
    received();
    return made;
  }

  void putVelocity(IDispatch* controller, long axis, double value) {
    com::invokeByName(controller, "Velocity", DISPATCH_PROPERTYPUT, {com::Variant(axis), com::Variant(value)});
  }
};

TEST_F(VelocityControllerTest, SpeedsBelowTheThresholdStopAndOthersDriveEitherWay) {
  auto controller = create();
  putVelocity(controller.get(), 0, 4e-05);
  // The lowest speed that still drives. Index 0 becomes axis 1 in the command, V carries the
  // magnitude with six decimals and D the direction; 3.9e-05 below falls under the threshold and
  // sends the stop command !1K instead.
  EXPECT_EQ(received(), std::vector<std::string>{"!1MC1:!1MA1:!1V0.000040:!1A1000.000000:!1D1:!1GO"});
  clock.advance(1000);
  putVelocity(controller.get(), 0, 3.9e-05);
  EXPECT_EQ(received(), std::vector<std::string>{"!1K"});
  putVelocity(controller.get(), 1, -4e-05);
  EXPECT_EQ(received(), std::vector<std::string>{"!2MC1:!2MA1:!2V0.000040:!2A1000.000000:!2D-1:!2GO"});
  clock.advance(1000);
  putVelocity(controller.get(), 2, -5);
  EXPECT_EQ(received(), std::vector<std::string>{"!3MC1:!3MA1:!3V5.000000:!3A1000.000000:!3D-1:!3GO"});
  clock.advance(1000);
  // One velocity unit is 25000 counts: 5 * 25000 = 125000, negative because of D-1. The property
  // gives the counts back without the sign, so reading it does not return the -5 that was put.
  EXPECT_EQ(sim->speed(2), -125000);
  EXPECT_DOUBLE_EQ(com::getProperty(controller.get(), "Velocity", {com::Variant(2L)}).toDouble(), 125000.0)
      << "a magnitude";
}

TEST_F(VelocityControllerTest, AccelerationIsStoredAsItsAbsoluteValueAndUsedByTheNextCommand) {
  auto controller = create();
  EXPECT_DOUBLE_EQ(com::getProperty(controller.get(), "Acceleration").toDouble(), 1000.0) << "a new object";
  com::putProperty(controller.get(), "Acceleration", com::Variant(-250.0));
  // The sign is dropped when the value is stored: -250 reads back as 250.
  EXPECT_DOUBLE_EQ(com::getProperty(controller.get(), "Acceleration").toDouble(), 250.0);
  com::putProperty(controller.get(), "Acceleration", com::Variant(1000.0));
  putVelocity(controller.get(), 3, 0.5);
  EXPECT_EQ(received(), std::vector<std::string>{"!4MC1:!4MA1:!4V0.500000:!4A1000.000000:!4D1:!4GO"});
}

TEST_F(VelocityControllerTest, AxisIndexesOutsideTheFourAxesAreRefusedWithoutErrorInformation) {
  com::ComPtr<IMotorVelocityController> controller;
  ASSERT_EQ(CoCreateInstance(CLSID_MotorVelocityController, nullptr, CLSCTX_INPROC_SERVER,
                             IMotorVelocityController::iid, controller.outVoid()),
            S_OK);
  // The nearest values outside the valid range 0 to 3. The interface is called directly here so
  // that the plain HRESULTs can be compared.
  for (long axis : {4L, -1L}) {
    // Clears whatever the thread still holds, so that S_FALSE from GetErrorInfo below proves that
    // none of the refused calls left an error record.
    SetErrorInfo(0, nullptr);
    com::ComPtr<IMotorAxisStatus> status;
    EXPECT_EQ(controller->get_AxisStatus(axis, status.out()), E_INVALIDARG);
    EXPECT_FALSE(status);
    // An arbitrary start value: a refused read must leave the caller's variable as it was.
    double velocity = 7;
    EXPECT_EQ(controller->get_Velocity(axis, &velocity), E_INVALIDARG);
    EXPECT_EQ(velocity, 7);
    EXPECT_EQ(controller->put_Velocity(axis, 1.0), E_INVALIDARG);
    com::ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.out()), S_FALSE);
  }
  EXPECT_EQ(controller->get_AxisStatus(0, nullptr), E_POINTER);
  EXPECT_EQ(controller->get_ControllerEnabled(nullptr), E_POINTER);
}

TEST_F(VelocityControllerTest, AFailureInsideAMemberNamesItsInterfaceAndTheProgId) {
  auto controller = create().query<IMotorVelocityController>();
  auto info = controller.query<ISupportErrorInfo>();
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IMotorVelocityController), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITarnexMotorControl), S_FALSE);
  ASSERT_EQ(controller->put_ControllerEnabled(VARIANT_TRUE), S_OK);
  sim->dropConnections();
  // Unlike a bad axis index, a failure on the link is reported as DISP_E_EXCEPTION and leaves an
  // error record. It has to be taken before another call replaces it.
  EXPECT_EQ(controller->put_Velocity(0, 2.0), DISP_E_EXCEPTION);
  auto error = takeError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->iid, IID_IMotorVelocityController);
  EXPECT_EQ(error->source, motorcontrol::kVelocityControllerProgId);
  // The text quotes the command whole, with the line feed that ends it, so the closing bracket
  // stands on a new line.
  EXPECT_EQ(error->description,
            "TMotorJoystick::SetMotorVelocity cmd(!1MC1:!1MA1:!1V2.000000:!1A1000.000000:!1D1:!1GO\n) err -2 (Ethernet "
            "connection was shut down)");
}

TEST_F(VelocityControllerTest, AnAxisStatusKeepsItsSnapshotWhileTheAxisMovesOn) {
  auto controller = create();
  auto snapshot = com::getProperty(controller.get(), "AxisStatus", {com::Variant(1L)});
  // A borrowed pointer: the Variant owns the reference and has to stay alive as long as the
  // pointer is used.
  IDispatch* status = snapshot.pdispVal;
  EXPECT_FALSE(com::getProperty(status, "IsMoving").toBool());
  EXPECT_EQ(com::getProperty(status, "EncodedPosition").toLong(), 0);
  putVelocity(controller.get(), 1, 2.0);
  clock.advance(1000);
  auto moving = com::getProperty(controller.get(), "AxisStatus", {com::Variant(1L)});
  IDispatch* movingStatus = moving.pdispVal;
  EXPECT_TRUE(com::getProperty(movingStatus, "IsMoving").toBool());
  // 2.0 * 25000 counts.
  EXPECT_EQ(com::getProperty(movingStatus, "Velocity").toLong(), 50000);
  EXPECT_FALSE(com::getProperty(status, "IsMoving").toBool()) << "the first snapshot is unchanged";
  EXPECT_EQ(com::getProperty(status, "Velocity").toLong(), 0);
}

TEST_F(VelocityControllerTest, ControllerEnabledFollowsTheJoystickSwitch) {
  auto controller = create();
  com::putProperty(controller.get(), "ControllerEnabled", com::Variant(true));
  EXPECT_TRUE(com::getProperty(controller.get(), "ControllerEnabled").toBool());
  com::putProperty(controller.get(), "ControllerEnabled", com::Variant(false));
  EXPECT_FALSE(com::getProperty(controller.get(), "ControllerEnabled").toBool());
}

TEST_F(VelocityControllerTest, APositionMoveHoldingTheAxesDisablesTheControllerAndItsCommands) {
  auto controller = create();
  com::putProperty(controller.get(), "ControllerEnabled", com::Variant(true));
  {
    TPositionModeContention position;
    ASSERT_TRUE(position.MayMove());
    EXPECT_FALSE(com::getProperty(controller.get(), "ControllerEnabled").toBool());
    putVelocity(controller.get(), 0, 2.0);
    // A velocity of 0 would otherwise send !2K, so this shows that stops are held back as well as
    // drives.
    putVelocity(controller.get(), 1, 0.0);
    EXPECT_EQ(received(), std::vector<std::string>{}) << "refused quietly";
    position.SetPositionModeActive(false);
  }
  // True again without a second put: the position move overrides the switch while it lasts but
  // does not clear it.
  EXPECT_TRUE(com::getProperty(controller.get(), "ControllerEnabled").toBool());
}

TEST_F(VelocityControllerTest, ReleasingTheControllerStopsTheFourAxes) {
  // The returned reference is dropped at the end of this statement, which destroys the controller.
  // The log was emptied inside create(), so the four stops come from the release alone.
  create();
  EXPECT_EQ(received(), (std::vector<std::string>{"!1K", "!2K", "!3K", "!4K"}));
}

// Has the clock and the link process of ServerTest but attaches no simulator, so a connection
// attempt finds no controller.
class NoControllerTest : public testing::MachineRootTest {
 protected:
  kernel::VirtualClock clock;
  LinkProcess process;
};

TEST_F(NoControllerTest, AVelocityControllerWhoseDriveCannotConnectIsNotCreated) {
  com::ComPtr<IMotorVelocityController> controller;
  EXPECT_EQ(CoCreateInstance(CLSID_MotorVelocityController, nullptr, CLSCTX_INPROC_SERVER,
                             IMotorVelocityController::iid, controller.outVoid()),
            E_FAIL);
  EXPECT_FALSE(controller);
  com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
  BSTR description = nullptr;
  info->GetDescription(&description);
  // GetDescription hands over a string the caller must free; attach takes that over. Only the
  // beginning is compared, so the detail after it may vary.
  auto text = com::Bstr::attach(description);
  EXPECT_EQ(text.str().rfind("Failure connecting to 6K controller", 0), 0u) << text.str();
}

TEST(AxisStatus, OneMadeThroughItsClassHoldsAZeroRecordForAxisZero) {
  com::ComPtr<IMotorAxisStatus> status;
  ASSERT_EQ(
      CoCreateInstance(CLSID_MotorAxisStatus, nullptr, CLSCTX_INPROC_SERVER, IMotorAxisStatus::iid, status.outVoid()),
      S_OK);
  // Nonzero start values here and for the flag show that the zeros were really written.
  LONG word = 7;
  EXPECT_EQ(status->get_CommandedPosition(&word), S_OK);
  EXPECT_EQ(word, 0);
  VARIANT_BOOL flag = -1;
  EXPECT_EQ(status->get_IsStalled(&flag), S_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(status->get_IsMoving(nullptr), E_POINTER);
}

// A snapshot of axis 2 from a record whose other axes hold other words.
com::ComPtr<IMotorAxisStatus> axisTwoWith(std::uint32_t statusBits) {
  // Reading the wrong axis must show. The other axes hold the inverted bits, which turns every
  // flag round, and each number names its field and axis: 102, 202 and 302 can only come from axis
  // 2.
  FastStatusStruct record{};
  for (int axis = 0; axis < 4; ++axis) {
    record.CommandedPosition[axis] = 100 + axis;
    record.EncoderPosition[axis] = 200 + axis;
    record.Velocity[axis] = 300 + static_cast<std::uint32_t>(axis);
    record.AxisStatus[axis] = ~statusBits;
  }
  record.AxisStatus[2] = statusBits;
  return TMotorAxisStatusImpl::make(record, 2);
}

TEST(AxisStatus, EachTruthValueReadsItsOwnBitOfTheNamedAxis) {
  const std::pair<const char*, int> members[] = {
      {"IsMoving", 0},       {"NegativeDirection", 1}, {"IsAccelerating", 2}, {"AtVelocity", 3},
      {"ModeAbsolute", 5},   {"ModeContinuous", 6},    {"IsShutdown", 12},    {"IsFaulted", 13},
      {"PosDirHwLimit", 14}, {"NegDirHwLimit", 15},    {"InTargetZone", 23},  {"IsStalled", 11},
  };
  // The first word sets the lowest and the highest bit in the table, so just IsMoving and
  // InTargetZone are true. The second sets IsStalled alone. The third sets bits 4 and 31, which no
  // member reads, so all must be false.
  const std::uint32_t words[] = {1U << 0 | 1U << 23, 1U << 11, 1U << 4 | 1U << 31};
  for (std::uint32_t word : words) {
    auto status = axisTwoWith(word);
    for (const auto& [name, bit] : members) {
      auto value = com::getProperty(status.get(), name);
      EXPECT_EQ(value.vt, VT_BOOL) << name;
      // VARIANT_TRUE is -1, so a member that passed on the bare bit as 1 would fail here.
      EXPECT_EQ(value.boolVal, (word >> bit) & 1U ? VARIANT_TRUE : VARIANT_FALSE) << name << " in " << word;
    }
  }
  auto status = axisTwoWith(0);
  const std::pair<const char*, long> positions[] = {
      {"CommandedPosition", 102}, {"EncodedPosition", 202}, {"Velocity", 302}};
  for (const auto& [name, word] : positions) EXPECT_EQ(com::getProperty(status.get(), name).toLong(), word) << name;
}

}  // namespace
