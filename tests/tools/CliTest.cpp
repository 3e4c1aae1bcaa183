// velmaro-cli run as a program against a fixture database built by velmaro-db.
#include "tests/tools/ToolFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmaro::tools::testing {
namespace {

TEST(Cli, VersionAndHelp)
{
    const RunResult version = runProgram("velmaro-cli", {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "1.00.31 del 29/06/2013\n");
    const RunResult help = runProgram("velmaro-cli", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("batch"), std::string::npos);
}

} // namespace
} // namespace velmaro::tools::testing
