// CheckComResult: a failed call raises the callee's error information, or the status with its
// system text when the callee keeps none for the interface called.
#include <gtest/gtest.h>

#include "CheckComResult.h"
#include "ScoreSink.h"
#include "testing/MachineRootTest.h"

namespace setup_test {
namespace {

// Passes statuses, objects and interface ids to CheckComResult and turns whatever it throws into
// one comparable value. The error information it looks for belongs to the thread, so each failing
// call has to come directly before the check, and leftovers are cleared between cases. An
// optimizer member that always fails with a description supplies real information; a hand-made
// error object supplies the help fields.
class CheckComResultTest : public testing::MachineRootTest {
 protected:
  // The error CheckComResult raises, or none.
  static std::optional<setup::OleException> raised(HRESULT hr, IUnknown* object, REFIID iid) {
    // A plain ComError comes back with the prefix "plain: " and empty source and help file, so a
    // test can tell from the description which of the two types was thrown.
    try {
      setup::CheckComResult(hr, object, iid);
    } catch (const setup::OleException& e) { return e; } catch (const com::ComError& e) {
      return setup::OleException(e.hr(), "plain: " + e.description(), "", "", 0);
    }
    return std::nullopt;
  }
  // The failure of a member that reports "Not implemented" with its error information.
  HRESULT failWithInformation() {
    com::Variant scores, values;
    return optimizer->GetVertices(&scores, &values);
  }

  com::ComPtr<ISimplexOptimizer> optimizer = com::createObject<ISimplexOptimizer>("TarnexSetup.SimplexOptimizer");
};

TEST_F(CheckComResultTest, SuccessesRaiseNothing) {
  for (HRESULT hr : {S_OK, S_FALSE}) EXPECT_FALSE(raised(hr, optimizer.get(), ISimplexOptimizer::iid)) << hr;
}

TEST_F(CheckComResultTest, AFailureRaisesWhatItsObjectReported) {
  struct Case {
    const char* what;
    IUnknown* object;
    IID iid;
    std::string description;
    std::string source;
  };
  auto sink = ScoreSink::make(bowl(0));
  // With GUID_NULL or no object there is nothing to ask about support, and the thread's
  // information is used. With an object that does not vouch for the interface, the information is
  // ignored and only the system text of the status remains.
  const Case cases[] = {
      {"the interface called", optimizer.get(), ISimplexOptimizer::iid, "Not implemented",
       "TarnexSetup.SimplexOptimizer"},
      {"no interface named", optimizer.get(), GUID_NULL, "Not implemented", "TarnexSetup.SimplexOptimizer"},
      {"no object", nullptr, ISimplexOptimizer::iid, "Not implemented", "TarnexSetup.SimplexOptimizer"},
      {"an interface without error information", optimizer.get(), ISetupModule::iid,
       "plain: " + com::systemMessage(DISP_E_EXCEPTION), ""},
      {"an object without error information", sink.get(), ISimplexOptimizer::iid,
       "plain: " + com::systemMessage(DISP_E_EXCEPTION), ""},
  };
  for (const auto& c : cases) {
    // The failing member runs while the arguments are evaluated, so its information is in place
    // when CheckComResult starts.
    auto error = raised(failWithInformation(), c.object, c.iid);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->hr(), DISP_E_EXCEPTION) << c.what;
    EXPECT_EQ(error->description(), c.description) << c.what;
    EXPECT_EQ(error->source(), c.source) << c.what;
    // Drops what this case left on the thread; otherwise the next one could pass on old
    // information.
    com::takeErrorInfo();
  }
}

TEST_F(CheckComResultTest, WithoutErrorInformationTheStatusIsRaisedWithEmptyTexts) {
  auto error = raised(E_FAIL, nullptr, GUID_NULL);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->hr(), E_FAIL);
  // An empty text without the "plain: " prefix shows that an OleException was raised here, not a
  // ComError.
  EXPECT_EQ(error->description(), "");
  EXPECT_EQ(error->helpContext(), 0u);
}

// Error information with a help file and context.
class HelpfulErrorInfo : public com::Object<IErrorInfo> {
 public:
  HRESULT GetGUID(GUID* guid) override { return (*guid = GUID_NULL, S_OK); }
  // Detach hands the string over to the caller, who frees it as COM requires for out parameters.
  HRESULT GetSource(BSTR* text) override { return (*text = com::Bstr("Spectrel.EDoc").Detach(), S_OK); }
  HRESULT GetDescription(BSTR* text) override { return (*text = com::Bstr("Bad value").Detach(), S_OK); }
  HRESULT GetHelpFile(BSTR* text) override { return (*text = com::Bstr("spectrel.hlp").Detach(), S_OK); }
  HRESULT GetHelpContext(DWORD* context) override { return (*context = 42, S_OK); }
};

TEST_F(CheckComResultTest, TheHelpFileAndContextTravelWithTheError) {
  // SetErrorInfo takes its own reference, so the temporary pointer may go at the end of the
  // statement.
  SetErrorInfo(0, com::make<HelpfulErrorInfo>().get());
  auto error = raised(E_INVALIDARG, nullptr, GUID_NULL);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "Bad value");
  EXPECT_EQ(error->source(), "Spectrel.EDoc");
  EXPECT_EQ(error->helpFile(), "spectrel.hlp");
  EXPECT_EQ(error->helpContext(), 42u);
}

}  // namespace
}  // namespace setup_test
