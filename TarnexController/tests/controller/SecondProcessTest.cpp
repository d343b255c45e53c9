#include <gtest/gtest.h>

#include <optional>

#include "controllercore/ConfigurationReader.h"
#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

// The peer program asks for a controller at start and again after each line it is sent,
// printing each result as a hexadecimal HRESULT.
using Peer = std::optional<testing::PeerProcess>;

class SecondProcess : public testing::MachineRootTest {};

TEST_F(SecondProcess, IsRefusedWhileTheFirstLivesAndTriesAgainAfterwards) {
  controller::InitializeFromRegistry(true);
  Peer first{std::in_place, "TarnexControllerPeer", std::vector<std::string>{}};
  ASSERT_EQ(first->answer(), "00000000");
  CLSID clsid;
  ASSERT_EQ(com::CLSIDFromProgID("TarnexController.SpectrometerController", &clsid), S_OK);
  com::ComPtr<IUnknown> refused;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, refused.outVoid()),
              E_ACCESSDENIED);
  }
  Peer second{std::in_place, "TarnexControllerPeer", std::vector<std::string>{}};
  EXPECT_EQ(second->answer(), "80070005");
  first.reset();
  EXPECT_EQ(second->ask("again"), "00000000");
  // With the peer holding it now, this process is still refused.
  EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, refused.outVoid()), E_ACCESSDENIED);
  second.reset();
  com::ComPtr<IDispatch> mine;
  EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, mine.outVoid()), S_OK);
}

}  // namespace
