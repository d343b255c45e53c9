// The motor control as a script client sees it: created by its ProgID, called late-bound
// by member name, its events heard through both outgoing interfaces.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ServerTest.h"
#include "motorlink/TnComm.h"
#include "com/ConnectionPoint.h"
#include "com/Dispatch.h"
#include "kernel/Synch.h"
#include "kernel/Window.h"
#include "testing/PeerProcess.h"

namespace {

// Used to create the object and also expected as the source of its errors.
constexpr char kProgId[] = "TarnexMotorControlLib.TarnexMotorControl";

// Writes down every event it hears as "<tag> <dispid> <arguments>".
template <class Events>
class RecordingSink : public com::Object<com::Dual<Events>> {
 public:
  // The log is borrowed, so it must outlive the sink and whatever object still holds the sink.
  RecordingSink(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string line = tag_ + " " + std::to_string(id);
    // DISPPARAMS stores arguments last to first; counting down from cArgs writes them in the order
    // of the declaration. Testing before the decrement ends the loop at 0 and copes with an event
    // without arguments.
    for (UINT i = params->cArgs; i-- > 0;) {
      com::Variant text;
      // Converting to text lets names and numbers share one log format: the name X and the number
      // 2 give " X 2".
      VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR);
      line += " " + std::string(com::view(text.bstrVal));
    }
    log_->push_back(line);
    return S_OK;
  }

 private:
  std::string tag_;
  std::vector<std::string>* log_;
};

// Overwrites the axis name it is given and fails, as a careless sink may.
class ScribblingSink : public com::Object<com::Dual<DIMotorControlXEvents>> {
 public:
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // Arguments are stored in reverse, so the last slot holds the first one, the axis name.
    BSTR name = params->rgvarg[params->cArgs - 1].bstrVal;
    for (UINT i = 0; i < SysStringByteLen(name); ++i) name[i] = BSTRCHAR{'#'};
    return E_FAIL;
  }
};

// Drops the last reference to the object whose event it hears.
class DroppingSink : public com::Object<com::Dual<DIMotorControlXEvents>> {
 public:
  // Set by the test once the object exists. Together with the connection it forms a cycle, object
  // to sink to object, which the first event breaks.
  com::ComPtr<IDispatch> held;
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    held.reset();
    return S_OK;
  }
};

// Runs `action` inside the first event `trigger` that it hears.
class CallingSink : public com::Object<com::Dual<DIMotorControlXEvents>> {
 public:
  CallingSink(DISPID trigger, std::function<void()> action) : trigger_(trigger), action_(std::move(action)) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    // The action is taken out of the member before it runs, so a further trigger, even one heard
    // during the action, does nothing. The temporary also keeps the function and its captures
    // alive until the call returns, even if the action releases this sink.
    if (id == trigger_ && action_) std::exchange(action_, {})();
    return S_OK;
  }

 private:
  DISPID trigger_;
  std::function<void()> action_;
};

com::ComPtr<IConnectionPoint> pointOf(IDispatch* control, const IID& iid) {
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(com::ComPtr<IDispatch>(control).query<IConnectionPointContainer>()->FindConnectionPoint(iid, point.out()),
            S_OK);
  return point;
}

// The failure of a late-bound call.
com::ComError failureOf(IDispatch* target, std::string_view name, WORD flags,
                        std::initializer_list<com::Variant> args) {
  try {
    com::invokeByName(target, name, flags, args);
  } catch (const com::ComError& e) { return e; }
  // Reached when the call succeeded. The S_OK error returned here lets the caller's checks go on
  // and fail as well, with no need for a special case.
  ADD_FAILURE() << name << " did not fail";
  return com::ComError(S_OK, "");
}

// A button change as the joystick program writes it.
void pressButton(int button, std::uint32_t stamp) {
  TBtnMsg message{};
  message.button = button;
  message.down = 1;
  message.time = stamp;
  // The writer exists for this one record. The monitor's mailslot must already be open, so the
  // tests start the engine first. A failed ASSERT leaves this helper but not the test that called
  // it.
  ASSERT_EQ((TMailslotBroadcaster<TBtnMsg, 1>(kButtonMailslot).write(message)), 0);
}

class MotorControlTest : public ServerTest {
 protected:
  // Creation alone does not connect to the controller. The engine starts with the first call that
  // needs it, so tests that need a running engine and make no move read a property first.
  com::ComPtr<IDispatch> create() { return com::createObject<IDispatch>(kProgId); }

  // Hands the events that wait for this thread to the objects.
  static void pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }

  // A sink for the outgoing interface `iid` that writes into `heard`.
  com::ComPtr<IUnknown> recorder(const IID& iid, const std::string& tag) {
    // The sink's type must match the interface it is advised on, so iid picks the template
    // argument.
    if (iid == DIID_DIMotorControlXEvents)
      return com::make<RecordingSink<DIMotorControlXEvents>>(tag, &heard).query<IUnknown>();
    return com::make<RecordingSink<DI_IPMotorConrolEvents>>(tag, &heard).query<IUnknown>();
  }

  // Sinks on both outgoing interfaces of `control`, tagged "<prefix>control" and "<prefix>controller".
  void listen(IDispatch* control, const std::string& prefix = "") {
    // Advise needs a place for its cookie. The value is overwritten and not used again, since
    // these sinks stay connected for the life of the object.
    DWORD cookie = 0;
    for (const auto& [iid, tag] :
         {std::pair{DIID_DIMotorControlXEvents, "control"}, std::pair{DIID_DI_IPMotorConrolEvents, "controller"}})
      ASSERT_EQ(pointOf(control, iid)->Advise(recorder(iid, prefix + tag), &cookie), S_OK);
  }

  // The events heard since the last call, after the clock moved by `milliseconds`.
  std::vector<std::string> heardAfter(std::uint64_t milliseconds) {
    // The clock moves first so that the engine can produce its events, and pump then delivers them
    // on this thread. Calls made by a sink during the pump run at the new time, so the moves they
    // start finish in a later heardAfter.
    clock.advance(milliseconds);
    pump();
    return std::exchange(heard, {});
  }

  // Sinks keep a raw pointer to this vector. Emptying it by exchange keeps its address, so they go
  // on writing to the same place.
  std::vector<std::string> heard;
};

TEST_F(MotorControlTest, AMoveOfAnAbsentAxisFailsWithTheEngineTextTheProgIdAndTheDeclaringInterface) {
  auto control = create();
  // Marking the axis absent gives a failure that comes from the engine itself, so its text can be
  // followed through both ways of calling.
  com::putProperty(control.get(), "MotorXAvailable", com::Variant(false));
  EXPECT_FALSE(com::getProperty(control.get(), "MotorXAvailable").toBool());
  auto late = failureOf(control.get(), "MoveX", DISPATCH_METHOD, {com::Variant(10.0)});
  EXPECT_EQ(late.hr(), DISP_E_EXCEPTION);
  EXPECT_EQ(late.description(), "MoveMotor: Motor 0 not available");
  EXPECT_EQ(late.source(), kProgId);

  auto early = control.query<IIPMotorController>();
  // An arbitrary value that shows whether a failed call writes to its result.
  LONG estimate = 7;
  EXPECT_EQ(early->MoveX(10.0, &estimate), DISP_E_EXCEPTION);
  EXPECT_EQ(estimate, 7) << "nothing stored";
  auto error = takeError();
  ASSERT_TRUE(error);
  // The call goes through IIPMotorController, yet the error names ITarnexMotorControl, the
  // interface that declares MoveX. AxisResolution below belongs to the extension and is reported
  // under IIPMotorController.
  EXPECT_EQ(error->iid, IID_ITarnexMotorControl);
  EXPECT_EQ(error->source, kProgId);
  EXPECT_EQ(error->description, "MoveMotor: Motor 0 not available");

  LONG resolution = 0;
  EXPECT_EQ(early->get_AxisResolution(IDMotorX, &resolution), DISP_E_EXCEPTION);
  error = takeError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->iid, IID_IIPMotorController) << "a member of the extension";
  EXPECT_EQ(error->description, "GetAxisResolution: Invalid motor");
}

// An early-bound forward move of one axis, its estimate written where the caller says.
struct EarlyMove {
  // The simulator's index of the axis, used to read back its position.
  int axis;
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. A null
  // estimate is passed on as it is.
  HRESULT (*start)(IIPMotorController& control, LONG* estimate);
};

const EarlyMove kEarlyMoves[] = {
    {0, "MoveX", [](IIPMotorController& c, LONG* estimate) { return c.MoveX(25000, estimate); }},
    {1, "MoveY", [](IIPMotorController& c, LONG* estimate) { return c.MoveY(25000, estimate); }},
    {2, "MoveZ", [](IIPMotorController& c, LONG* estimate) { return c.MoveZ(25000, estimate); }},
    {3, "MoveR", [](IIPMotorController& c, LONG* estimate) { return c.MoveR(90, DirShortest, estimate); }},
};

TEST_F(MotorControlTest, AMoveWithoutAPlaceForItsEstimateStillMovesTheAxis) {
  auto control = create().query<IIPMotorController>();
  for (const EarlyMove& move : kEarlyMoves) {
    // The estimate is optional, unlike the results of the property getters, which are refused with
    // E_POINTER when they have no place.
    EXPECT_EQ(move.start(*control, nullptr), S_OK) << move.name;
    // A short step is enough: the axis need not arrive, just leave 0 in the positive direction.
    clock.advance(100);
    EXPECT_GT(sim->position(move.axis), 0) << move.name;
  }
}

TEST_F(MotorControlTest, AMoveWritesItsEstimateEarlyOrLateBound) {
  auto control = create();
  LONG estimate = 0;
  ASSERT_EQ(kEarlyMoves[0].start(*control.query<IIPMotorController>(), &estimate), S_OK);
  EXPECT_EQ(estimate, 628);
  // Late-bound, the estimate is the call's return value instead of an out argument. X and Y travel
  // the same distance from rest and give the same figure by either route.
  auto late = com::invokeByName(control.get(), "MoveY", DISPATCH_METHOD, {com::Variant(25000.0)});
  EXPECT_EQ(late.vt, VT_I4);
  EXPECT_EQ(late.lVal, 628);
}

TEST_F(MotorControlTest, WaitsGiveThePlatformsWaitResults) {
  auto control = create();
  auto wait = [&](const char* name) {
    // A timeout of 0 polls the state without waiting, which matters because the clock moves when
    // this test advances it.
    return com::invokeByName(control.get(), name, DISPATCH_METHOD, {com::Variant(0L)}).toLong();
  };
  com::invokeByName(control.get(), "MoveX", DISPATCH_METHOD, {com::Variant(25000.0)});
  // 258 is WAIT_TIMEOUT: X is still moving, so the wait for X and the wait for all axes both run
  // out. Y has not been moved and gives 0, WAIT_OBJECT_0.
  EXPECT_EQ(wait("WaitForXMotor"), 258);
  EXPECT_EQ(wait("WaitForAllMotors"), 258);
  EXPECT_EQ(wait("WaitForYMotor"), 0);
  clock.advance(10000);
  EXPECT_EQ(wait("WaitForXMotor"), 0);
  EXPECT_EQ(wait("WaitForAllMotors"), 0);
  for (const char* axis : {"MotorXAvailable", "MotorYAvailable", "MotorZAvailable", "MotorRAvailable"})
    com::putProperty(control.get(), axis, com::Variant(false));
  // With no axis left there is nothing to wait for, and the result is WAIT_FAILED, not success.
  // The cast turns 0xFFFFFFFF into -1, the form it takes in a LONG result.
  EXPECT_EQ(wait("WaitForAllMotors"), static_cast<LONG>(WAIT_FAILED));
}

TEST_F(MotorControlTest, ErrorInformationIsOfferedForBothInterfaces) {
  auto info = create().query<ISupportErrorInfo>();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITarnexMotorControl), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IIPMotorController), S_OK);
  // The velocity controller's interface does not belong to this object's pair, so the answer is
  // S_FALSE.
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IMotorVelocityController), S_FALSE);
}

TEST_F(MotorControlTest, RotatingWithoutTheRotationAxisIsRefused) {
  auto control = create();
  com::putProperty(control.get(), "MotorRAvailable", com::Variant(false));
  // Discards what the controller has received so far, so that the second call shows just what
  // RotateContinuous sent.
  received();
  auto e = failureOf(control.get(), "RotateContinuous", DISPATCH_METHOD, {});
  EXPECT_EQ(e.description(), "RotateContinuous: Rotation motor not available");
  EXPECT_EQ(received(), std::vector<std::string>{}) << "nothing commanded";
}

TEST_F(MotorControlTest, ANullLimitSwitchResultIsRefusedBeforeTheEngineStarts) {
  auto control = create().query<IIPMotorController>();
  // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so the checks after the successful
  // call prove that the flags were written.
  VARIANT_BOOL flags[4] = {1, 1, 1, 1};
  for (int missing = 0; missing < 4; ++missing) {
    VARIANT_BOOL* results[4] = {&flags[0], &flags[1], &flags[2], &flags[3]};
    results[missing] = nullptr;
    // Clears error information left on this thread, so that what takeError finds could come just
    // from the next call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(control->QueryLimitSwitch(IDMotorX, results[0], results[1], results[2], results[3]), E_POINTER);
    EXPECT_FALSE(takeError());
  }
  // The simulator has logged nothing, so the pointers were checked before the first use of the
  // engine. The complete call that follows is the one that connects.
  EXPECT_TRUE(sim->logs().empty()) << "the engine did not connect";
  EXPECT_EQ(control->QueryLimitSwitch(IDMotorX, &flags[0], &flags[1], &flags[2], &flags[3]), S_OK);
  EXPECT_EQ(flags[0], VARIANT_FALSE);
  EXPECT_EQ(flags[1], VARIANT_FALSE);
}

TEST_F(MotorControlTest, AResultWithoutAPlaceIsRefusedWithoutErrorInformationBeforeTheEngineStarts) {
  auto control = create().query<IIPMotorController>();
  // A sample across axis states, availability, positions, motion settings, waits, status bits and
  // extension members, so that a getter written apart from the others does not slip past the rule.
  const std::pair<const char*, std::function<HRESULT(IIPMotorController&)>> cases[] = {
      {"MotorXState", [](IIPMotorController& c) { return c.get_MotorXState(nullptr); }},
      {"MotorYAvailable", [](IIPMotorController& c) { return c.get_MotorYAvailable(nullptr); }},
      {"X", [](IIPMotorController& c) { return c.get_X(nullptr); }},
      {"MotorRSlew", [](IIPMotorController& c) { return c.get_MotorRSlew(nullptr); }},
      {"MotorZMS", [](IIPMotorController& c) { return c.get_MotorZMS(nullptr); }},
      {"WaitForAllMotors", [](IIPMotorController& c) { return c.WaitForAllMotors(0, nullptr); }},
      {"JoyStickMonitorEnabled", [](IIPMotorController& c) { return c.get_JoyStickMonitorEnabled(nullptr); }},
      {"AxisResolution", [](IIPMotorController& c) { return c.get_AxisResolution(IDMotorX, nullptr); }},
      {"Connected", [](IIPMotorController& c) { return c.get_Connected(nullptr); }},
      {"ErrorStatusBit", [](IIPMotorController& c) { return c.get_ErrorStatusBit(1, nullptr); }},
      {"SendTCMDER", [](IIPMotorController& c) { return c.SendTCMDER(nullptr); }},
  };
  for (const auto& [name, call] : cases) {
    // Without this an error left by an earlier case could be taken for this one's.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(call(*control), E_POINTER) << name;
    EXPECT_FALSE(takeError()) << name;
  }
  EXPECT_TRUE(sim->logs().empty()) << "the engine did not connect";
}

TEST_F(MotorControlTest, APassThroughCommandRefusesAResponseThatHoldsTextAfterTheEngineStarts) {
  auto control = create().query<IIPMotorController>();
  com::Bstr command("!NTADDR");
  BSTR held = SysAllocString("kept");
  // Keeps a second copy of the pointer, to show that the refused call neither freed nor replaced
  // the caller's string.
  BSTR response = held;
  VARIANT_BOOL isError = 1;
  EXPECT_EQ(control->Command6K(command.get(), &response, &isError), E_POINTER);
  EXPECT_EQ(response, held);
  // The order differs from the getters above: here the engine starts before the arguments are
  // checked, so a refused call still connects.
  EXPECT_FALSE(sim->logs().empty()) << "the engine started first";
  SysFreeString(held);
  EXPECT_EQ(control->Command6K(command.get(), nullptr, &isError), E_POINTER);
  // From here the response is empty, as the call requires, so the missing error flag is the sole
  // reason for the refusal.
  response = nullptr;
  EXPECT_EQ(control->Command6K(command.get(), &response, nullptr), E_POINTER);

  EXPECT_EQ(control->Command6K(command.get(), &response, &isError), S_OK);
  // Takes ownership of the returned string, which is then freed with reply.
  com::Bstr reply = com::Bstr::attach(response);
  EXPECT_EQ(isError, VARIANT_FALSE);
  EXPECT_NE(reply.str().find("NTADDR127,0,0,1"), std::string::npos) << reply.str();
}

TEST_F(MotorControlTest, StatusBitsCountFromOneAndTheErrorBitIsAnInteger) {
  motion::SimFaults words;
  // The top bit is set in both words to check bit 32, where a signed shift or a sign extension
  // would show. The error word also has its second lowest bit set.
  words.systemStatusBits = 0x80000000u;
  words.errorStatusBits = 0x80000002u;
  sim->setFaults(words);
  auto control = create();
  com::invokeByName(control.get(), "MoveX", DISPATCH_METHOD, {com::Variant(50000.0)});
  // X must still be moving when the words are read, because its motion adds the lowest bit:
  // 0x80000000 becomes 0x80000001.
  clock.advance(100);
  auto word = com::getProperty(control.get(), "SystemStatus");
  EXPECT_EQ(word.vt, VT_UI4);
  EXPECT_EQ(static_cast<ULONG>(word.lVal), 0x80000001u) << "an axis moves";
  struct Case {
    long bit;
    bool system;
    long error;
  };
  // Bit n has the value 1 << (n - 1): bit 2 of 0x80000002 is 1 and bit 31 is 0. Bits 0, 33 and -1
  // lie outside the word and give false and 0 instead of an error.
  const Case cases[] = {{1, true, 0},  {2, false, 1},  {31, false, 0}, {32, true, 1},
                        {0, false, 0}, {33, false, 0}, {-1, false, 0}};
  for (const Case& c : cases) {
    auto system = com::getProperty(control.get(), "SystemStatusBit", {com::Variant(c.bit)});
    EXPECT_EQ(system.vt, VT_BOOL);
    EXPECT_EQ(system.boolVal, c.system ? VARIANT_TRUE : VARIANT_FALSE) << "bit " << c.bit;
    auto error = com::getProperty(control.get(), "ErrorStatusBit", {com::Variant(c.bit)});
    EXPECT_EQ(error.vt, VT_I4);
    EXPECT_EQ(error.lVal, c.error) << "bit " << c.bit;
  }

  VARIANT_BOOL isError = 0;
  com::Bstr reply;
  auto early = control.query<IIPMotorController>();
  // A command the controller rejects is still a successful call; the rejection shows in isError.
  // Afterwards error bit 1, which was 0 in the table above, reads 1.
  ASSERT_EQ(early->Command6K(com::Bstr("NOSUCHCOMMAND").get(), reply.out(), &isError), S_OK);
  EXPECT_EQ(isError, VARIANT_TRUE);
  auto errorBit = com::getProperty(control.get(), "ErrorStatusBit", {com::Variant(1L)});
  EXPECT_EQ(errorBit.vt, VT_I4);
  EXPECT_EQ(errorBit.lVal, 1);
}

TEST_F(MotorControlTest, AnAxisStatusIsASnapshotOfTheNamedAxis) {
  auto control = create();
  com::invokeByName(control.get(), "MoveY", DISPATCH_METHOD, {com::Variant(50000.0)});
  clock.advance(100);
  auto status = com::getProperty(control.get(), "AxisStatus", {com::Variant(long{IDMotorY})});
  ASSERT_EQ(status.vt, VT_DISPATCH);
  EXPECT_TRUE(com::getProperty(status.pdispVal, "IsMoving").toBool());
  // The clock stands still between the two reads, so a position taken in mid-move can be compared
  // exactly.
  EXPECT_EQ(com::getProperty(status.pdispVal, "EncodedPosition").toLong(), sim->position(1));

  auto early = control.query<IIPMotorController>();
  com::ComPtr<IMotorAxisStatus> none;
  // Axis numbers run from 0 to 3; these are the nearest values on either side. They are refused as
  // bad arguments, with no error information.
  for (auto index : {TxMotorID(4), TxMotorID(-1)}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(early->get_AxisStatus(index, none.out()), E_INVALIDARG);
    EXPECT_FALSE(takeError());
  }
  EXPECT_EQ(early->get_AxisStatus(IDMotorX, nullptr), E_POINTER);
}

TEST_F(MotorControlTest, MotorEventsReachBothInterfacesInOrderWithTheAxisNameAndNotifyValue) {
  auto control = create();
  listen(control.get());
  com::invokeByName(control.get(), "MoveX", DISPATCH_METHOD, {com::Variant(1000.0)});
  // In each line the number after the tag is the event's dispid: 1 for a finished move here, 2 for
  // a travel limit and 4 for a stall further down. The last number is the notify value.
  EXPECT_EQ(heardAfter(10000), (std::vector<std::string>{"control 1 X 2", "controller 1 X 2"}));

  // The limit of 1000 lies short of the target 5000, so Y is stopped on its way and reports the
  // limit event instead of the finish.
  sim->setTravelLimits(1, -1000000, 1000);
  com::invokeByName(control.get(), "MoveY", DISPATCH_METHOD, {com::Variant(5000.0)});
  EXPECT_EQ(heardAfter(10000), (std::vector<std::string>{"control 2 Y 0", "controller 2 Y 0"}));

  com::invokeByName(control.get(), "MoveZ", DISPATCH_METHOD, {com::Variant(50000.0)});
  // The stall has to strike a moving axis, so the long move gets 300 ms to be under way first.
  clock.advance(300);
  sim->injectAxisFault(2, motion::AxisFault::Stall);
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"control 4 Z 3", "controller 4 Z 3"}));
}

TEST_F(MotorControlTest, TheLimitSwitchFlagsComeBackThroughByReferenceArguments) {
  auto control = create();
  sim->setTravelLimits(1, -1000000, 1000);
  com::invokeByName(control.get(), "MoveY", DISPATCH_METHOD, {com::Variant(5000.0)});
  clock.advance(10000);
  com::Variant flags[4];
  // The variants start empty and are passed by reference; the server gives them both their type,
  // VT_BOOL, and their value.
  com::invokeByName(control.get(), "QueryLimitSwitch", DISPATCH_METHOD,
                    {com::Variant(long{IDMotorY}), com::Variant::byRef(&flags[0]), com::Variant::byRef(&flags[1]),
                     com::Variant::byRef(&flags[2]), com::Variant::byRef(&flags[3])});
  const bool expected[4] = {false, false, false, true};  // the last-move flags, then bits 15 and 14
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(flags[i].vt, VT_BOOL) << i;
    EXPECT_EQ(flags[i].boolVal, expected[i] ? VARIANT_TRUE : VARIANT_FALSE) << i;
  }
}

TEST_F(MotorControlTest, EverySinkHearsItsOwnAxisNameWhateverAnotherDoesWithIt) {
  auto control = create();
  DWORD cookie = 0;
  // Advised ahead of the recorders, so the scribbler can spoil the name before they hear it. They
  // still read R, which needs a separate copy of the name for each sink, and its E_FAIL must not
  // end the round.
  ASSERT_EQ(pointOf(control.get(), DIID_DIMotorControlXEvents)
                ->Advise(com::make<ScribblingSink>().query<IUnknown>(), &cookie),
            S_OK);
  listen(control.get());
  // StopR raises the finish event although the axis was not moving, which makes it a quick way to
  // get one event.
  com::invokeByName(control.get(), "StopR", DISPATCH_METHOD, {});
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"control 1 R 2", "controller 1 R 2"}));
}

TEST_F(MotorControlTest, ButtonOneIsAClickOnBothInterfacesAndOtherButtonsAnExtraPress) {
  auto control = create();
  listen(control.get());
  // The read also starts the engine, and with it the monitor that receives the presses below.
  EXPECT_TRUE(com::getProperty(control.get(), "JoyStickMonitorEnabled").toBool());
  pressButton(1, 0x1234);
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"control 3 R 1", "controller 3 R 1"}));
  pressButton(2, 4660);
  // The extra press carries the button and its stamp in decimal and goes to the controller
  // interface alone. The click above had the same stamp, 0x1234 = 4660, but does not pass it on.
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"controller 5 2 4660"}));
}

TEST_F(MotorControlTest, APressWrittenByAnotherProcessIsHeard) {
  auto control = create();
  listen(control.get());
  // Starts the engine before the peer writes, because the mailslot must exist by then.
  com::getProperty(control.get(), "JoyStickMonitorEnabled");
  testing::PeerProcess peer("MotorControlLinkPeer", {});
  ASSERT_EQ(peer.ask("write-button 1 1"), "0");
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"control 3 R 1", "controller 3 R 1"}));
}

TEST_F(MotorControlTest, OnlyTheLastStartedObjectHearsEventsAndNoOneAfterItsRelease) {
  auto first = create();
  auto second = create();
  listen(first.get(), "first ");
  listen(second.get(), "second ");
  // An object takes over the events at its first call that needs the engine. The second object
  // does so last, and the later read through the first one does not win them back.
  com::getProperty(first.get(), "X");
  com::getProperty(second.get(), "X");
  com::getProperty(first.get(), "Y");
  pressButton(1, 1);
  EXPECT_EQ(heardAfter(1000), (std::vector<std::string>{"second control 3 R 1", "second controller 3 R 1"}));
  // Releasing the listening object does not hand the events back to the first, and the shared
  // engine keeps running without a listener.
  second.reset();
  pressButton(1, 2);
  EXPECT_EQ(heardAfter(1000), std::vector<std::string>{});
  EXPECT_EQ(com::getProperty(first.get(), "MotorXState").toLong(), MotorIdle) << "the engine lives on";
}

TEST_F(MotorControlTest, ASixthSinkIsRefusedAndTheFiveKeepHearing) {
  auto control = create();
  // The limit of five is counted per connection point, so filling one leaves the other with its
  // own five places.
  for (const IID& iid : {DIID_DIMotorControlXEvents, DIID_DI_IPMotorConrolEvents}) {
    auto point = pointOf(control.get(), iid);
    DWORD cookie = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(point->Advise(recorder(iid, "sink"), &cookie), S_OK);
    EXPECT_EQ(point->Advise(recorder(iid, "sixth"), &cookie), CONNECT_E_ADVISELIMIT);
  }
  com::invokeByName(control.get(), "StopX", DISPATCH_METHOD, {});
  // Parentheses make this ten copies of one line: five sinks on each of two interfaces. A line
  // tagged sixth would mean that a refused sink had been kept.
  EXPECT_EQ(heardAfter(1000), std::vector<std::string>(10, "sink 1 X 2"));
}

TEST_F(MotorControlTest, TheVelocityControllerTakesFiveSinksForItsEvents) {
  auto point = pointOf(com::createObject<IDispatch>(motorcontrol::kVelocityControllerProgId).get(),
                       DIID_IMotorVelocityControllerEvents);
  DWORD cookie = 0;
  // Makes a new sink per call, so the places are taken by five different objects.
  auto sink = [this] { return com::make<RecordingSink<IMotorVelocityControllerEvents>>("velocity", &heard); };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(point->Advise(sink().query<IUnknown>(), &cookie), S_OK);
  EXPECT_EQ(point->Advise(sink().query<IUnknown>(), &cookie), CONNECT_E_ADVISELIMIT);
}

TEST_F(MotorControlTest, ASinkMayDropTheLastReferenceWhileItHearsAnEvent) {
  auto dropping = com::make<DroppingSink>();
  {
    auto control = create();
    DWORD cookie = 0;
    ASSERT_EQ(pointOf(control.get(), DIID_DIMotorControlXEvents)->Advise(dropping.query<IUnknown>(), &cookie), S_OK);
    com::invokeByName(control.get(), "StopX", DISPATCH_METHOD, {});
    // Set while the event is still waiting for pump. Once control goes out of scope this is the
    // last reference, so the object is released in the middle of delivering its own event.
    dropping->held = control;
  }
  EXPECT_EQ(heardAfter(1000), std::vector<std::string>{});
  // Empty means that the sink did hear the event; the empty log above would not show that, since
  // no recorder is connected.
  EXPECT_FALSE(dropping->held);
}

// A sink that calls the object from inside an event: what starts the event, the event, the
// call, then the events heard while it happens and those heard after it.
struct CallInsideEvent {
  const char* name;
  std::function<void(IDispatch*)> start;
  DISPID trigger;
  std::function<void(IDispatch*, std::vector<std::string>& heard)> call;
  // Lines logged in the first pump, including what the call itself writes.
  std::vector<std::string> during;
  // Lines from the next advance of the clock, where moves started by the call come to their end.
  std::vector<std::string> after;
};

std::string positionText(IDispatch* control, const char* axis) {
  return std::string(axis) + " at " + std::to_string(com::getProperty(control, axis).toLong());
}

void move(IDispatch* control, const char* member, double position) {
  com::invokeByName(control, member, DISPATCH_METHOD, {com::Variant(position)});
}

// Starts the engine, whose monitor then hears a press of button 1.
void pressButtonOne(IDispatch* control) {
  // The value read does not matter; the read opens the mailslot that pressButton needs.
  com::getProperty(control, "JoyStickMonitorEnabled");
  pressButton(1, 7);
}

// The control sinks are served before the controller sinks, so a line written by the call lands
// between the two: "control 1 X 2", "X at 1000", "controller 1 X 2". A move started inside the
// event raises its own event after the clock moves again.
const CallInsideEvent kCallsInsideEvents[] = {
    {"reads the position of the axis that finished",
     [](IDispatch* control) { move(control, "MoveX", 1000); },
     1,
     [](IDispatch* control, std::vector<std::string>& heard) { heard.push_back(positionText(control, "X")); },
     {"control 1 X 2", "X at 1000", "controller 1 X 2"},
     {}},
    {"moves the axis that finished again",
     [](IDispatch* control) { move(control, "MoveX", 1000); },
     1,
     [](IDispatch* control, std::vector<std::string>&) { move(control, "MoveX", -2000); },
     {"control 1 X 2", "controller 1 X 2"},
     {"control 1 X 2", "controller 1 X 2"}},
    {"moves another axis",
     [](IDispatch* control) { move(control, "MoveX", 1000); },
     1,
     [](IDispatch* control, std::vector<std::string>&) { move(control, "MoveY", 500); },
     {"control 1 X 2", "controller 1 X 2"},
     {"control 1 Y 2", "controller 1 Y 2"}},
    {"turns the rotation axis on a button press",
     pressButtonOne,
     3,
     [](IDispatch* control, std::vector<std::string>&) {
       // MoveR takes a direction as well as an angle, so it cannot go through move().
       com::invokeByName(control, "MoveR", DISPATCH_METHOD, {com::Variant(90.0), com::Variant(long{DirShortest})});
     },
     {"control 3 R 1", "controller 3 R 1"},
     {"control 1 R 2", "controller 1 R 2"}},
    {"switches the button monitor off",
     pressButtonOne,
     3,
     [](IDispatch* control, std::vector<std::string>& heard) {
       // Switches the monitor off from within the event it caused. That must not block, and the
       // event under way must still reach the controller sinks.
       com::putProperty(control, "JoyStickMonitorEnabled", com::Variant(false));
       heard.push_back("monitor " + std::to_string(com::getProperty(control, "JoyStickMonitorEnabled").toBool()));
     },
     {"control 3 R 1", "monitor 0", "controller 3 R 1"},
     {}},
};

TEST_F(MotorControlTest, ASinkMayCallTheObjectFromInsideItsEvent) {
  for (const CallInsideEvent& test : kCallsInsideEvents) {
    SCOPED_TRACE(test.name);
    auto control = create();
    listen(control.get());
    // A plain pointer on purpose: a counted reference captured by the sink would form a cycle with
    // the object and keep it alive after its case.
    IDispatch* target = control.get();
    DWORD cookie = 0;
    // Advised after the recorders, so the recorded control line comes before whatever the call
    // writes.
    ASSERT_EQ(
        pointOf(target, DIID_DIMotorControlXEvents)
            ->Advise(com::make<CallingSink>(test.trigger, [&, target] { test.call(target, heard); }).query<IUnknown>(),
                     &cookie),
        S_OK);
    test.start(target);
    EXPECT_EQ(heardAfter(10000), test.during);
    EXPECT_EQ(heardAfter(10000), test.after);
  }
}

TEST_F(MotorControlTest, ASinkMayReleaseTheObjectInsideItsEventAndStartAnother) {
  // Declared outside the block because the sink's action fills it after the block has ended.
  com::ComPtr<IDispatch> fresh;
  {
    auto control = create();
    com::ComPtr<IDispatch> last = control;
    // The lambda's own copy of last is the reference that keeps the object alive once the block's
    // two are gone. It has to be mutable to release that copy.
    auto release = [&, last]() mutable {
      last.reset();
      // The replacement is created while the old object's event is still being delivered, so the
      // two lifetimes meet inside one call.
      fresh = create();
      listen(fresh.get(), "fresh ");
      move(fresh.get(), "MoveY", 500);
    };
    DWORD cookie = 0;
    ASSERT_EQ(pointOf(control.get(), DIID_DIMotorControlXEvents)
                  ->Advise(com::make<CallingSink>(1, std::move(release)).query<IUnknown>(), &cookie),
              S_OK);
    move(control.get(), "MoveX", 1000);
  }
  // The old object had no recorder, and the fresh one's move began after the clock had moved, so
  // nothing is heard yet.
  EXPECT_EQ(heardAfter(10000), std::vector<std::string>{});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(heardAfter(10000), (std::vector<std::string>{"fresh control 1 Y 2", "fresh controller 1 Y 2"}));
  // X was moved through the released object, yet the fresh one reads its final position, so both
  // work on the same engine.
  EXPECT_EQ(positionText(fresh.get(), "X"), "X at 1000");
}

using NoControllerYetTest = RegisteredServerTest;

TEST_F(NoControllerYetTest, AFailedStartReportsTheEngineTextAndTheNextCallTriesAgain) {
  auto control = com::createObject<IDispatch>(kProgId);
  auto e = failureOf(control.get(), "MotorXState", DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
  // Searching backwards from position 0 makes this a test of the beginning, which leaves the rest
  // of the message free to vary.
  EXPECT_EQ(e.description().rfind("Failure connecting to 6K controller", 0), 0u) << e.description();
  EXPECT_EQ(e.source(), kProgId);

  auto early = control.query<IIPMotorController>();
  SetErrorInfo(0, nullptr);
  // -1 is VARIANT_TRUE, so reading VARIANT_FALSE afterwards proves that the getter wrote its
  // answer. Connected reports the missing controller as a value, where MotorXState fails.
  VARIANT_BOOL connected = -1;
  EXPECT_EQ(early->get_Connected(&connected), S_OK);
  EXPECT_EQ(connected, VARIANT_FALSE);
  EXPECT_FALSE(takeError());

  auto sim = std::make_shared<motion::Sim6K4>();
  // Makes the simulator reachable at the default address for as long as this variable lives. The
  // same object then connects on its next call, so a failed start is not remembered.
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  EXPECT_EQ(com::getProperty(control.get(), "MotorXState").toLong(), MotorIdle);
  EXPECT_TRUE(com::getProperty(control.get(), "Connected").toBool());
}

}  // namespace
