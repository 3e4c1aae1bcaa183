// velmaro-cli batch fed any CSV on its standard input, over a small real database; the output
// format is picked by the input's first byte.
#include "tests/fuzz/FuzzFixture.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/db/FixtureDatabase.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/Commands.h"

using namespace velmaro;

namespace {

std::filesystem::path g_database;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    test_support::FixtureData data = fuzz::smallFixtureData();
    data.grid.push_back({13335, "13.50", "42.45", test_support::flatValues(2.2, 2.37, 0.34)});
    const auto built = test_support::buildFixtureDatabase(fuzz::scratchFolder() / "db", data);
    if (!built) {
        std::abort();
    }
    g_database = built.value();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const char* const kFormats[] = {"csv", "jsonl", "table"};
    std::istringstream in(std::string(fuzz::textOf(data + 1, size - 1)));
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> arguments{"batch", "--database", g_database.string(), "--format",
                                             kFormats[data[0] % 3]};
    const int status = cli::runCli(arguments, in, out, err, fuzz::scratchFolder());
    fuzz::require(status == cli::kExitOk || status == cli::kExitBadArguments
                  || status == cli::kExitBadRows);
    // A failure always says why.
    fuzz::require(status == cli::kExitOk || !err.str().empty());
    return 0;
}
