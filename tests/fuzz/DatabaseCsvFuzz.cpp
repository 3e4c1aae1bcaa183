// velmaro-db's build from CSV files: one of the four files of a small valid data folder is
// replaced by the input (its first byte picks which). A failed build must leave no database
// and no temporary file behind; a good one must be a database the builder made whole.
#include "tests/fuzz/FuzzFixture.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/db/FixtureDatabase.h"

#include <filesystem>
#include <string>

#include "tools/dbbuild/DatabaseBuilder.h"

using namespace velmaro;

namespace {

const std::filesystem::path& dataFolder()
{
    static const std::filesystem::path folder = fuzz::scratchFolder() / "data";
    return folder;
}

void writeValidData()
{
    test_support::writeCsvFiles(dataFolder(), fuzz::smallFixtureData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeValidData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view file = tools::kDataFiles[data[0] % tools::kDataFiles.size()];
    const std::filesystem::path& folder = dataFolder();
    fuzz::writeBytes(folder / file, fuzz::textOf(data + 1, size - 1));

    const std::filesystem::path outFolder = fuzz::scratchFolder() / "out";
    std::filesystem::create_directories(outFolder);
    const std::filesystem::path out = outFolder / "Database.mdb";
    const auto built = tools::buildDatabase(folder, out);
    fuzz::requireOnlyOutput(outFolder, out, built.has_value());
    if (!built) {
        // One line naming the file: "<csv file>:<line>:<column>: <reason>" or "<file>: <reason>".
        fuzz::require(!built.error().detail.empty()
                      && built.error().detail.find('\n') == std::string::npos);
    }
    std::filesystem::remove(out);
    writeValidData();
    return 0;
}
