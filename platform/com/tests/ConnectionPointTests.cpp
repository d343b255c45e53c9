/*
 * Checks how a test object's connection point connects sinks, delivers events to them and lets
 * them go. A test gets the point through pointOf, advises one or more sinks on it and fires events
 * on the implementation object behind the interface. Recording sinks write to the fixture's log,
 * so its order and content show who heard what. Other sinks misbehave on purpose: they fail,
 * overwrite their argument or disconnect during delivery. The last tests cover lifetime and
 * com::EventAdvice, which holds a connection for as long as the advice lives.
 */
#include <gtest/gtest.h>

#include "com/EventAdvice.h"
#include "comtesting/TestObject.h"

namespace {

using com::ComPtr;
using comtest::TestObject;

// Records the events it receives; cancels progress at or above a threshold.
class Sink : public com::Object<com::Dual<_ITestEvents>> {
 public:
  // The log is borrowed, not owned, so it must outlive the sink. The default threshold of 1000
  // lies above the percentages fired here, so such a sink does not cancel.
  Sink(std::string name, std::vector<std::string>* log, LONG cancelAt = 1000)
      : name_(std::move(name)), log_(log), cancelAt_(cancelAt) {}
  HRESULT Progress(LONG percent, VARIANT_BOOL* cancel) override {
    // The flag is logged before this sink makes its own decision, so the suffix shows what an
    // earlier sink set. A sink with threshold 50 logs "first 50" and then raises the flag; the
    // next one logs "second 50 cancelled". The flag is never lowered here.
    log_->push_back(name_ + " " + std::to_string(percent) + (*cancel ? " cancelled" : ""));
    if (percent >= cancelAt_) *cancel = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Done(BSTR text) override {
    log_->push_back(name_ + " done " + std::string(com::view(text)));
    return S_OK;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  LONG cancelAt_;
};

// A sink that does not answer the event interface.
class Stranger : public com::Object<com::SupportsErrorInfo<ITest>> {};

class ConnectionPoints : public testing::Test {
 protected:
  // The limit is static and would carry over into the next test. Zero must be restored because
  // other tests connect several sinks at once.
  ~ConnectionPoints() override { TestObject::sinkLimit = 0; }

  // Uses EXPECT because ASSERT needs a function that returns void. When the lookup fails, the
  // returned pointer may be empty, which a test can check before using it.
  ComPtr<IConnectionPoint> pointOf(ITest* object) {
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(com::ComPtr<ITest>(object).query<IConnectionPointContainer>()->FindConnectionPoint(DIID__ITestEvents,
                                                                                                 point.out()),
              S_OK);
    return point;
  }
  // The caller's reference is a temporary that ends with the Advise statement. From then on the
  // connection alone keeps the sink alive.
  ComPtr<IUnknown> newSink(std::string name, LONG cancelAt = 1000) {
    return com::make<Sink>(std::move(name), &log, cancelAt).query<IUnknown>();
  }

  // Shared by the sinks of one test. As a fixture member it outlives the local pointers of the
  // test body, and with them the sinks that write to it.
  std::vector<std::string> log;
};

TEST_F(ConnectionPoints, ContainerFindsItsPointsOnly) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  ASSERT_TRUE(point);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__ITestEvents);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point->GetConnectionPointContainer(container.out()), S_OK);
  // The two pointers have different interface types, so they are compared by object identity and
  // not by address.
  EXPECT_TRUE(com::isSameObject(container, test));

  ComPtr<IConnectionPoint> none;
  // The object implements ITest but does not raise it as an event interface, so there is no point
  // for it and the out pointer stays empty.
  EXPECT_EQ(test.query<IConnectionPointContainer>()->FindConnectionPoint(ITest::iid, none.out()),
            CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(none);
}

TEST_F(ConnectionPoints, EventsReachTheSinksInAdviseOrder) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  DWORD first = 0, second = 0;
  ASSERT_EQ(point->Advise(newSink("first"), &first), S_OK);
  ASSERT_EQ(point->Advise(newSink("second"), &second), S_OK);
  // Unadvise picks the connection by its cookie, so two live connections must not share one.
  EXPECT_NE(first, second);

  TestObject& impl = *com::implementationOf<TestObject>(test);
  // The result tells whether a sink cancelled. Both thresholds are 1000, so 10 percent gives
  // false.
  EXPECT_FALSE(impl.fireProgress(10));
  EXPECT_EQ(impl.fireDone("ok"), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"first 10", "second 10", "first done ok", "second done ok"}));

  ASSERT_EQ(point->Unadvise(first), S_OK);
  log.clear();
  impl.fireProgress(20);
  EXPECT_EQ(log, (std::vector<std::string>{"second 20"}));
}

TEST_F(ConnectionPoints, ASinkCancelsThroughTheByReferenceArgument) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  DWORD a = 0, b = 0;
  ASSERT_EQ(point->Advise(newSink("first", 50), &a), S_OK);
  ASSERT_EQ(point->Advise(newSink("second"), &b), S_OK);
  TestObject& impl = *com::implementationOf<TestObject>(test);
  // The threshold itself cancels: 49 is below 50 and goes through, 50 meets it.
  EXPECT_FALSE(impl.fireProgress(49));
  EXPECT_TRUE(impl.fireProgress(50));
  EXPECT_EQ(log.back(), "second 50 cancelled") << "later sinks see the flag set by earlier ones";
}

TEST_F(ConnectionPoints, AdviseLimitRefusesAnotherSink) {
  TestObject::sinkLimit = 1;
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  // The start value 99 makes the check for 0 meaningful: a refused Advise has to clear the cookie,
  // not leave it alone.
  DWORD cookie = 0, refused = 99;
  ASSERT_EQ(point->Advise(newSink("first"), &cookie), S_OK);
  EXPECT_EQ(point->Advise(newSink("second"), &refused), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(refused, 0u);
  // The limit counts present connections, not calls made so far, so removing one lets "third" in.
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Advise(newSink("third"), &cookie), S_OK) << "room again after an unadvise";
}

TEST_F(ConnectionPoints, UnadviseOfAnUnknownCookieIsRefused) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(newSink("first"), &cookie), S_OK);
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  // A cookie works once. The second Unadvise with it is answered like the made-up 12345 above.
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, ASinkWithoutTheEventInterfaceCannotConnect) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  // Starts at a value other than 0, so the check below proves that the failed Advise wrote to it.
  DWORD cookie = 7;
  auto stranger = com::make<Stranger>();
  EXPECT_EQ(point->Advise(stranger.query<IUnknown>(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  // A null sink gets E_POINTER, apart from CONNECT_E_CANNOTCONNECT for an object that lacks the
  // event interface.
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
}

// Fails every event it hears.
class FailingSink : public com::Object<com::Dual<_ITestEvents>> {
 public:
  HRESULT Done(BSTR) override { return E_ACCESSDENIED; }
};

TEST_F(ConnectionPoints, EverySinkHearsTheEventWhenOneFails) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  DWORD first = 0, failing = 0, last = 0;
  ASSERT_EQ(point->Advise(newSink("first"), &first), S_OK);
  // The failing sink sits between two recording ones, so the line from "last" proves that delivery
  // goes on after the failure.
  ASSERT_EQ(point->Advise(com::make<FailingSink>().query<IUnknown>(), &failing), S_OK);
  ASSERT_EQ(point->Advise(newSink("last"), &last), S_OK);
  EXPECT_EQ(com::implementationOf<TestObject>(test)->fireDone("x"), E_ACCESSDENIED) << "the failure is reported";
  EXPECT_EQ(log, (std::vector<std::string>{"first done x", "last done x"}));
}

// A late-bound sink that overwrites the text argument in place, as a careless one may.
class ScribblingSink : public com::Object<com::Dual<_ITestEvents>> {
 public:
  // Overriding Invoke hands this sink the raw argument block, where it can reach the string
  // itself. Done has one argument, so its text is rgvarg[0].
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    BSTR text = params->rgvarg[0].bstrVal;
    for (UINT i = 0; i < SysStringByteLen(text); ++i) text[i] = BSTRCHAR{'#'};
    return S_OK;
  }
};

TEST_F(ConnectionPoints, EachSinkGetsItsOwnCopyOfTheText) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  DWORD scribbler = 0, first = 0, last = 0;
  ASSERT_EQ(point->Advise(newSink("first"), &first), S_OK);
  // Advised in the middle on purpose. If the sinks shared one string, "first" would still log
  // "text" but "last" would find it overwritten with '#'.
  ASSERT_EQ(point->Advise(com::make<ScribblingSink>().query<IUnknown>(), &scribbler), S_OK);
  ASSERT_EQ(point->Advise(newSink("last"), &last), S_OK);
  EXPECT_EQ(com::implementationOf<TestObject>(test)->fireDone("text"), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"first done text", "last done text"}));
}

// Unadvises the listed cookies when it hears Done.
class Dropper : public com::Object<com::Dual<_ITestEvents>> {
 public:
  // Not counted: the connection holds this sink, and a counted pointer back to the point would
  // form a cycle. The test keeps the point alive through its own pointer.
  IConnectionPoint* point = nullptr;
  std::vector<DWORD> cookies;
  HRESULT Done(BSTR) override {
    // The list may hold this sink's own cookie, so the connection can drop its reference to the
    // sink while this method is still running.
    for (DWORD c : cookies) point->Unadvise(c);
    return S_OK;
  }
};

TEST_F(ConnectionPoints, SinksMayUnadviseWhileAnEventIsDelivered) {
  auto test = comtest::newTestObject<ITest>();
  auto point = pointOf(test);
  auto dropper = com::make<Dropper>();
  dropper->point = point;
  DWORD own = 0, first = 0, second = 0;
  // Connected first, so it hears Done first and removes the other two before their turn comes.
  ASSERT_EQ(point->Advise(dropper.query<IUnknown>(), &own), S_OK);
  ASSERT_EQ(point->Advise(newSink("first"), &first), S_OK);
  ASSERT_EQ(point->Advise(newSink("second"), &second), S_OK);
  dropper->cookies = {own, first, second};
  // Leaves the connection as the remaining owner of the dropper. When it unadvises itself, the
  // source must still hold it until Done has returned.
  dropper.reset();

  auto& impl = *com::implementationOf<TestObject>(test);
  EXPECT_EQ(impl.fireDone("x"), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"first done x", "second done x"}))
      << "the event goes to the sinks it began with";
  log.clear();
  // The three connections are gone by now, so the second event succeeds without reaching anyone.
  EXPECT_EQ(impl.fireDone("y"), S_OK);
  EXPECT_TRUE(log.empty());
}

TEST_F(ConnectionPoints, SinksAreReleasedWithTheSource) {
  long before = com::Module::lockCount();
  {
    auto test = comtest::newTestObject<ITest>();
    // The cookie is never given back. The end of the source has to release the sink, or a lock
    // would remain and the count would stay above its earlier value.
    DWORD cookie = 0;
    ASSERT_EQ(pointOf(test)->Advise(newSink("first"), &cookie), S_OK);
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(ConnectionPoints, APointOutlivingItsContainerHasNoContainer) {
  ComPtr<IConnectionPoint> point;
  {
    auto test = comtest::newTestObject<ITest>();
    // The point is kept while the last pointer to its container goes. It does not keep the
    // container alive, so asking for it later must fail and give no pointer.
    point = pointOf(test);
  }
  ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(point->GetConnectionPointContainer(container.out()), E_UNEXPECTED);
  EXPECT_FALSE(container);
}

TEST_F(ConnectionPoints, AnAdviceHearsTheEventsUntilItEndsOrGoes) {
  auto test = comtest::newTestObject<ITest>();
  TestObject& impl = *com::implementationOf<TestObject>(test);
  {
    // The connection ends with this block, so "2" below is heard by nobody.
    com::EventAdvice advice(test, DIID__ITestEvents, newSink("scoped"));
    impl.fireDone("1");
  }
  impl.fireDone("2");
  com::EventAdvice first(test, DIID__ITestEvents, newSink("moved"));
  com::EventAdvice second = std::move(first);
  // The connection has moved to second, so ending the emptied advice must not cut it. The line
  // "moved done 3" proves that.
  first.end();
  impl.fireDone("3");
  // Assigning over a live advice ends its old connection: "4" reaches "replacing" and no longer
  // "moved".
  second = com::EventAdvice(test, DIID__ITestEvents, newSink("replacing"));
  impl.fireDone("4");
  second.end();
  impl.fireDone("5");
  EXPECT_EQ(log, (std::vector<std::string>{"scoped done 1", "moved done 3", "replacing done 4"}));
}

TEST_F(ConnectionPoints, AnAdviceFailsWithTheReasonOnAnObjectWithoutTheEventsOrForAStranger) {
  auto test = comtest::newTestObject<ITest>();
  struct Case {
    // Not counted. The temporary from stranger.query is gone once the table is built, and the
    // local pointers stranger and test keep the objects alive through the loop.
    IUnknown* source;
    IID events;
    ComPtr<IUnknown> sink;
    HRESULT hr;
    std::string text;
  };
  const auto stranger = com::make<Stranger>();
  // The rows fail at different steps: a source without connection points, a source without a point
  // for that interface, and a sink that lacks the event interface.
  const Case cases[] = {
      {stranger.query<IUnknown>(), DIID__ITestEvents, newSink("any"), DISP_E_EXCEPTION, "The control has no events"},
      {test, ITest::iid, newSink("any"), CONNECT_E_NOCONNECTION, ""},
      {test, DIID__ITestEvents, stranger.query<IUnknown>(), CONNECT_E_CANNOTCONNECT, ""},
  };
  for (const Case& c : cases) {
    try {
      com::EventAdvice advice(c.source, c.events, c.sink);
      ADD_FAILURE() << "advised " << c.hr;
    } catch (const com::ComError& error) {
      EXPECT_EQ(error.hr(), c.hr);
      if (!c.text.empty()) { EXPECT_EQ(error.description(), c.text); }
    }
  }
  EXPECT_TRUE(log.empty());
}

}  // namespace
