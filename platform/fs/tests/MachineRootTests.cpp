#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MachineRoot : public testing::MachineRootTest {};

TEST_F(MachineRoot, FollowsTarnexRootAndCreatesFolders)
{
    EXPECT_EQ(fs::machineRoot(), machineRootPath());
    EXPECT_EQ(fs::programFolder(), machineRootPath() / "program");
    EXPECT_EQ(fs::dataFolder(), machineRootPath() / "data");
    EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / "program"));
    EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / "data"));
}

TEST_F(MachineRoot, CreatesAMissingRoot)
{
    const auto nested = machineRootPath() / "not" / "yet";
    setenv("TARNEX_ROOT", nested.c_str(), 1);
    EXPECT_EQ(fs::machineRoot(), nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST_F(MachineRoot, DefaultsToTheUsersShareFolder)
{
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", machineRootPath().c_str(), 1);
    for (const char* unsetRoot : {"", static_cast<const char*>(nullptr)}) {
        if (unsetRoot)
            setenv("TARNEX_ROOT", unsetRoot, 1);
        else
            unsetenv("TARNEX_ROOT");
        EXPECT_EQ(fs::machineRoot(), machineRootPath() / ".local" / "share" / "tarnex");
    }
    EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / ".local" / "share" / "tarnex"));
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
