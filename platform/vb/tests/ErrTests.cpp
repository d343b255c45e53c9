/*
 * Checks how an error moves between its three forms: the record behind Err(), the com::ComError
 * exception, and the HRESULT with error info that crosses a component boundary. Raise fills the
 * record and throws; com::boundary turns the exception into an HRESULT, and COM_CHECK turns that
 * back into an exception. resumeNext catches what its step throws and leaves it in the record.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ErrorsCheck.h"
#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vb/Err.h"
#include "vb/Errors.h"

namespace vb {
namespace {

class ErrTest : public ::testing::Test {
 protected:
  // The record belongs to the thread and outlives a test, so without this an error would still be
  // set when the next test starts.
  void TearDown() override { Err().Clear(); }
};

struct RaisedCase {
  long number;
  const char* source;
  const char* description;
  const char* expectedDescription;
};

// An empty description is filled in: 5, 6, 9, 13 and 91 have a text of their own, while 10007 gets
// the general application-defined one. A description that is given is kept unchanged, as is the
// source.
const RaisedCase kRaised[] = {
    {5, "", "", "Invalid procedure call or argument"},
    {6, "", "", "Overflow"},
    {9, "", "", "Subscript out of range"},
    {13, "", "", "Type mismatch"},
    {91, "", "", "Object variable or With block variable not set"},
    {6666, "EDocSerialize.DeleteExperiment", "Reduced data present", "Reduced data present"},
    {6667, "EDocSerializer2.SaveEdoc", "This analysis already exists", "This analysis already exists"},
    {10005, "Set Aperture function.", "The Aperture setting, 'x' on line 3 is not recognized.",
     "The Aperture setting, 'x' on line 3 is not recognized."},
    {10006, "scanned Function.", "Could not find time/scan parameter for line 2. Run Aborted.",
     "Could not find time/scan parameter for line 2. Run Aborted."},
    {10007, "scanned Function", "", "Application-defined or object-defined error"},
    {10008, "Scanned Function", "The Res", "The Res"},
    {10009, "Create new Document", "Could not create a new document object.",
     "Could not create a new document object."},
    {10010, "PT M", "PT M, Could not find Recipe Key in Position table header.  Action aborted.",
     "PT M, Could not find Recipe Key in Position table header.  Action aborted."},
    {10501, "Doc Viewer", "Unable to create a new Document.", "Unable to create a new Document."},
    {10505, "Plotwise", "No current spectrum identified", "No current spectrum identified"},
    {10506, "Save File Recovery", "Could not find source record.", "Could not find source record."},
    {10509, "Load Script", "Could not open script a in database b.  Action aborted.",
     "Could not open script a in database b.  Action aborted."},
};

TEST_F(ErrTest, RaiseKeepsAndThrowsNumberSourceAndText) {
  for (const RaisedCase& c : kRaised) {
    SCOPED_TRACE(c.number);
    try {
      Err().Raise(c.number, c.source, c.description);
      FAIL() << "nothing raised";
    } catch (const com::ComError& error) {
      EXPECT_EQ(error.hr(), com::vbErrorCode(c.number));
      EXPECT_EQ(error.vbNumber(), c.number);
      EXPECT_EQ(error.source(), c.source);
      EXPECT_EQ(error.description(), c.expectedDescription);
    }
    // The record must still hold the error after the exception has been caught, since handlers
    // read it from there.
    EXPECT_EQ(Err().Number(), c.number);
    EXPECT_EQ(Err().Source(), c.source);
    EXPECT_EQ(Err().Description(), c.expectedDescription);
  }
}

TEST_F(ErrTest, ClearForgetsTheError) {
  EXPECT_ANY_THROW(Err().Raise(6666, "ObjRefStorage", "Invalid index"));
  Err().Clear();
  EXPECT_EQ(Err().Number(), 0);
  EXPECT_EQ(Err().Source(), "");
  EXPECT_EQ(Err().Description(), "");
}

TEST_F(ErrTest, ErrorsTravelThroughTheComponentBoundary) {
  HRESULT raised = com::boundary(GUID_NULL, "Tarnex.Serializer", []() -> HRESULT {
    Err().Raise(6667, "EDocSerializer2.SaveEdoc", "This analysis already exists");
  });
  // The low 16 bits carry the Visual Basic number: 0x1A0B is 6667.
  EXPECT_EQ(raised, hresult(0x800A1A0B));
  try {
    COM_CHECK(raised);
    FAIL() << "nothing thrown";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.vbNumber(), 6667);
    // The source given to Raise wins over the name given to the boundary. The overflow below names
    // no source, so there the boundary's own name is reported.
    EXPECT_EQ(error.source(), "EDocSerializer2.SaveEdoc");
    EXPECT_EQ(error.description(), "This analysis already exists");
  }

  // CInt yields a 16-bit integer, at most 32767, so 40000 overflows.
  HRESULT overflow = com::boundary(GUID_NULL, "Tarnex.Acquire", []() -> HRESULT { return CInt(40000); });
  EXPECT_EQ(overflow, com::vbErrorCode(kOverflow));
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->source, "Tarnex.Acquire");
  EXPECT_EQ(info->description, "Overflow");
}

TEST_F(ErrTest, ResumeNextRecordsTheErrorAndGoesOn) {
  std::vector<int> ran;
  EXPECT_TRUE(resumeNext([&] { ran.push_back(1); }));
  // CInt throws on 1e6, so 99 is never pushed and the result is false.
  EXPECT_FALSE(resumeNext([&] {
    ran.push_back(2);
    CInt(1e6);
    ran.push_back(99);
  }));
  EXPECT_EQ(Err().Number(), kOverflow);
  EXPECT_TRUE(resumeNext([&] { ran.push_back(3); }));
  EXPECT_EQ(Err().Number(), kOverflow) << "a later step that succeeds keeps the error until Clear";
  EXPECT_FALSE(resumeNext([] { com::fail(E_INVALIDARG); }));
  // A failure that is no Visual Basic error is recorded under its whole HRESULT.
  EXPECT_EQ(Err().Number(), static_cast<long>(E_INVALIDARG));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(ErrTest, EachThreadHasItsOwnErr) {
  resumeNext([] { raise(kTypeMismatch); });
  // Starts at -1 so that the 0 expected below can only have come from the other thread. The join
  // makes the value ready to read.
  long seenByOther = -1;
  std::thread([&] { seenByOther = Err().Number(); }).join();
  EXPECT_EQ(seenByOther, 0);
  EXPECT_EQ(Err().Number(), kTypeMismatch);
}

}  // namespace
}  // namespace vb
