#include <gtest/gtest.h>

#include <optional>

#include "com/Module.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"
#include "vorncore/SharedModules.h"

namespace vorncore {
namespace {

// The controller is one per machine: while another program holds it, creation is refused and
// tried again at the next call. The accessor keeps its object for the process: this program
// has this test alone.
class SharedController : public ::testing::MachineRootTest {
 protected:
  SharedController() { EXPECT_EQ(com::registerServerLibrary(TARNEX_CONTROLLER_LIBRARY), S_OK); }
};

TEST_F(SharedController, IsRefusedWhileAnotherProgramHoldsItThenCreatedOnceAndKept) {
  std::optional<::testing::PeerProcess> holder{std::in_place, "TarnexControllerPeer", std::vector<std::string>{}};
  ASSERT_EQ(holder->answer(), "00000000");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      GetSpectrometerController();
      ADD_FAILURE() << "created while another program holds the controller";
    } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), E_ACCESSDENIED); }
  }
  holder.reset();
  auto first = GetSpectrometerController();
  ASSERT_TRUE(first);
  EXPECT_EQ(GetSpectrometerController().get(), first.get());

  ::testing::PeerProcess second("TarnexControllerPeer", {});
  EXPECT_EQ(second.answer(), "80070005") << "this program holds it now";
}

}  // namespace
}  // namespace vorncore
