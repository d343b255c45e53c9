/*
 * Checks how errors travel between components as an HRESULT plus error information kept per
 * thread. com::boundary turns an exception into a code and stores its details on the thread;
 * COM_CHECK and com::check do the reverse and throw a ComError built from both. The tests follow
 * each half alone and then both together across two components. Taking the error information also
 * removes it, so tests use that to show whether anything was left behind. The rest covers Visual
 * Basic error numbers and the system's message texts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/Com.h"
#include "interfaces/TestLib.h"
#include "kernel/EventLog.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"

namespace {

constexpr const char* kSource = "TestLib.Test";

// Runs a body as if it were a member of ITest. This interface and kSource are what an error gets
// when it names none of its own.
HRESULT runInBoundary(auto&& body) {
  return com::boundary(ITest::iid, kSource, [&]() -> HRESULT { return body(); });
}

TEST(ErrorInfo, BelongsToTheThreadAndIsTakenOnce) {
  com::setErrorInfo({"first", "src", ITest::iid});
  // There is one slot for each thread, so the second error replaces the first.
  com::setErrorInfo({"second", "src", ITest::iid});
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "second");
  EXPECT_EQ(info->iid, ITest::iid);
  EXPECT_FALSE(com::takeErrorInfo());

  // Starts as a pointer that is not null, to prove that GetErrorInfo writes null when there is
  // nothing to return.
  IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
}

TEST(ErrorInfo, ObjectsCarryTheirFields) {
  com::ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.out()), S_OK);
  create->SetDescription("Bad width");
  create->SetSource("Spectrel.Peak");
  create->SetGUID(ITest::iid);
  // The fields are written through ICreateErrorInfo, but the thread's slot takes the IErrorInfo
  // side of the same object.
  ASSERT_EQ(SetErrorInfo(0, create.query<IErrorInfo>()), S_OK);
  com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
  com::Bstr text;
  info->GetDescription(text.out());
  EXPECT_EQ(text.view(), "Bad width");
  info->GetSource(text.out());
  EXPECT_EQ(text.view(), "Spectrel.Peak");
  GUID iid{};
  info->GetGUID(&iid);
  EXPECT_EQ(iid, ITest::iid);
}

TEST(ErrorInfo, SetWithNullClearsIt) {
  com::setErrorInfo({"x", "y", GUID_NULL});
  SetErrorInfo(0, nullptr);
  EXPECT_FALSE(com::takeErrorInfo());
}

TEST(ErrorInfo, IsKeptPerThread) {
  com::setErrorInfo({"main", "src", GUID_NULL});
  // Starts as true, so the check passes only if the other thread ran and found nothing. The join
  // makes the result safe to read.
  bool seenOnOtherThread = true;
  std::thread([&] { seenOnOtherThread = com::takeErrorInfo().has_value(); }).join();
  EXPECT_FALSE(seenOnOtherThread);
  // The attempt on the other thread must not have taken this thread's error.
  EXPECT_TRUE(com::takeErrorInfo());
}

TEST(Boundary, AMessageBecomesExceptionWithErrorInfo) {
  // com::fail throws, so the lambda has no return statement and must state its return type.
  HRESULT hr = runInBoundary([]() -> HRESULT { com::fail("Spectrum is empty"); });
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Spectrum is empty");
  EXPECT_EQ(info->source, kSource);
  EXPECT_EQ(info->iid, ITest::iid);
}

TEST(Boundary, ABareHResultLeavesNoErrorInfo) {
  // An older error lies on the thread. The boundary has to clear it, or the caller would take its
  // text for the reason of this bare failure.
  com::setErrorInfo({"stale", "elsewhere", GUID_NULL});
  EXPECT_EQ(runInBoundary([]() -> HRESULT { com::fail(E_INVALIDARG); }), E_INVALIDARG);
  EXPECT_FALSE(com::takeErrorInfo());
}

TEST(Boundary, AnErrorKeepsItsOwnSourceAndInterface) {
  // The boundary fills in source and interface where an error has none; this one brings both, and
  // they must not be replaced.
  HRESULT hr =
      runInBoundary([]() -> HRESULT { throw com::ComError(E_FAIL, "inner text", "Inner.Source", IDispatch::iid); });
  EXPECT_EQ(hr, E_FAIL);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->source, "Inner.Source");
  EXPECT_EQ(info->iid, IDispatch::iid);
}

TEST(Boundary, AnErrorMadeWithoutInterfaceNamesNone) {
  const HRESULT codes[] = {DISP_E_EXCEPTION, E_INVALIDARG};
  for (HRESULT code : codes) {
    // The missing source is still filled in with kSource, but the interface stays GUID_NULL
    // instead of becoming ITest. This holds for the general code and for a specific one.
    EXPECT_EQ(runInBoundary([&]() -> HRESULT { com::failWithoutInterface("Not running", code); }), code);
    auto info = com::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, "Not running");
    EXPECT_EQ(info->source, kSource);
    EXPECT_EQ(info->iid, GUID_NULL);
  }
}

TEST(Boundary, OtherExceptionsAreReportedToo) {
  EXPECT_EQ(runInBoundary([]() -> HRESULT { throw std::runtime_error("disk full"); }), DISP_E_EXCEPTION);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "disk full");
  // No C++ exception may leave the boundary: running out of memory has its own code, and a thrown
  // value that is not a std::exception becomes E_UNEXPECTED.
  EXPECT_EQ(runInBoundary([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(runInBoundary([]() -> HRESULT { throw 42; }), E_UNEXPECTED);
}

TEST(Boundary, SuccessPassesThrough) {
  EXPECT_EQ(runInBoundary([] { return S_FALSE; }), S_FALSE);
}

// The text is for the user; the file and line go to the trace and the application's event log.
TEST(Check, ThrowsWithTheTextAndRecordsTheFileAndLine) {
  // The log is expected to hold exactly one entry below, so the test works under a temporary root.
  testing::TempMachineRoot root;
  // Returns the code and leaves the text on the thread, as a failing member would.
  auto failing = [] { return com::reportError(E_FAIL, "Calibration missing", ITest::iid, "Spectrel.Doc"); };
  int line = 0;
  trace::CaptureSink traced;
  try {
    // Gives the number of the line with COM_CHECK, which must directly follow this one. Anything
    // put between the two makes the file and line checks below fail.
    line = __LINE__ + 1;
    COM_CHECK(failing());
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), E_FAIL);
    EXPECT_EQ(e.description(), "Calibration missing");
    EXPECT_EQ(e.source(), "Spectrel.Doc");
    EXPECT_EQ(e.iid(), ITest::iid);
    EXPECT_NE(e.where().find("ErrorTests.cpp:" + std::to_string(line)), std::string::npos) << e.where();
    EXPECT_NE(e.where().find("failing()"), std::string::npos) << e.where();
    EXPECT_STREQ(e.what(), "Calibration missing");
  }
  ASSERT_EQ(traced.lines().size(), 1u);
  EXPECT_NE(traced.lines()[0].find("ErrorTests.cpp:" + std::to_string(line)), std::string::npos);
  EXPECT_NE(traced.lines()[0].find("Calibration missing"), std::string::npos);
  const auto logged = kernel::readEventLog(kernel::EventLog::Application);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, "ComTests");
  ASSERT_EQ(logged[0].strings.size(), 1u);
  EXPECT_NE(logged[0].strings[0].find("ErrorTests.cpp:" + std::to_string(line) + " failing(): Calibration missing"),
            std::string::npos)
      << logged[0].strings[0];
  EXPECT_FALSE(com::takeErrorInfo()) << "the wrapper took the error information";
}

TEST(Check, UsesTheSystemTextWithoutErrorInfo) {
  try {
    COM_CHECK(E_NOINTERFACE);
    FAIL() << "no error";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "No such interface supported"); }
  // S_FALSE is a success code, so it is handed back as the value and nothing is thrown.
  EXPECT_EQ(COM_CHECK(S_FALSE), S_FALSE);
}

TEST(Check, AFailureCrossesTwoComponents) {
  // The inner component fails with a message; the outer one checks the call and
  // lets the error through its own boundary unchanged.
  auto inner = [] { return runInBoundary([]() -> HRESULT { com::fail("Width too small", E_INVALIDARG); }); };
  // COM_CHECK takes the inner error off the thread and throws it, and the outer boundary stores it
  // again. Source and interface remain those of the inner component, not "Outer" and IDispatch.
  HRESULT hr = com::boundary(IDispatch::iid, "Outer", [&] { return COM_CHECK(inner()); });
  EXPECT_EQ(hr, E_INVALIDARG);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Width too small");
  EXPECT_EQ(info->source, kSource);
  EXPECT_EQ(info->iid, ITest::iid);
}

TEST(Check, AFailureReturnedBareCarriesItsOwnTextAndNotAnEarlierOne) {
  // The caller of the first member ignored its failure and left its text behind.
  EXPECT_EQ(runInBoundary([]() -> HRESULT { com::fail("Width too small", E_INVALIDARG); }), E_INVALIDARG);
  // Returns a failure code without throwing. The boundary must still drop the text "Width too
  // small", or COM_CHECK would attach it to this failure.
  const HRESULT hr = runInBoundary([]() -> HRESULT { return E_ACCESSDENIED; });
  try {
    COM_CHECK(hr);
    ADD_FAILURE() << "no throw";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.hr(), E_ACCESSDENIED);
    EXPECT_EQ(error.description(), com::systemMessage(E_ACCESSDENIED));
  }
}

TEST(VbError, NumbersTravelInTheHResult) {
  for (long number : {5L, 6L, 9L, 13L, 91L, 6666L, 10005L}) {
    HRESULT hr = com::vbErrorCode(number);
    // The number sits in the low 16 bits below 0x800A: 9 gives 0x800A0009 and 6666, which is
    // 0x1A0A, gives 0x800A1A0A.
    EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x800A0000u + static_cast<std::uint32_t>(number));
    EXPECT_TRUE(com::isVbError(hr));
    EXPECT_EQ(com::vbErrorNumber(hr), number);
  }
  EXPECT_FALSE(com::isVbError(E_FAIL));
  // E_FAIL is 0x80004005, whose upper half is not 0x800A, so it carries no such number and 0 is
  // returned.
  EXPECT_EQ(com::vbErrorNumber(E_FAIL), 0);
}

TEST(VbError, NumberSourceAndTextCrossTheBoundary) {
  HRESULT hr = runInBoundary([]() -> HRESULT { throw com::vbError(6666, "Spectrel.Peak", "Peak not found"); });
  EXPECT_EQ(com::vbErrorNumber(hr), 6666);
  try {
    // Called directly, with the call text, file and line given by hand.
    com::check(hr, "call", "file.cpp", 1);
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), 6666);
    EXPECT_EQ(e.source(), "Spectrel.Peak");
    EXPECT_EQ(e.description(), "Peak not found");
  }
}

TEST(HResult, SystemTextsAndHexForm) {
  EXPECT_EQ(com::systemMessage(E_INVALIDARG), "The parameter is incorrect.");
  EXPECT_EQ(com::systemMessage(DISP_E_TYPEMISMATCH), "Type mismatch.");
  // A code without a known text gives an empty string, which leaves the fallback to the caller.
  EXPECT_EQ(com::systemMessage(hresult(0x80001234)), "");
  // The same 32 bits are shown in hex and as a signed decimal, the form in which a signed HRESULT
  // prints.
  EXPECT_EQ(com::hresultHex(E_FAIL), "0x80004005 (-2147467259)");
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  // Success must stay 0; wrapping it like an error code would turn it into a failure.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
}

TEST(HResult, SystemErrorsWrappedInAnHresultKeepTheirText) {
  // The Win32 code lies in the low half of the HRESULT, and the text is that of this inner code.
  EXPECT_EQ(com::systemMessage(HRESULT_FROM_WIN32(ERROR_MORE_DATA)), "More data is available.");
  EXPECT_EQ(com::systemMessage(HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST)),
            "The specified service does not exist as an installed service.");
  EXPECT_EQ(com::systemMessage(E_OUTOFMEMORY), "Not enough storage is available to complete this operation.");
}

TEST(HResult, AnErrorWithoutAnyTextShowsItsCode) {
  com::ComError e(hresult(0x80001234), "");
  // With neither a description nor a system text, what() shows the code in both forms so that it
  // is never blank.
  EXPECT_STREQ(e.what(), "Error 0x80001234 (-2147478988)");
}

}  // namespace
