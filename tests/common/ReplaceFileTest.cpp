#include "common/platform/ReplaceFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using velmaro::common::platform::FileOps;
using velmaro::common::platform::replaceFile;
using velmaro::common::platform::ReplaceWay;

namespace {

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The system's operations, but the first renames over an existing `refusedTarget` fail as a file
// held open (or a running program) makes them fail on Windows; renaming it away stays allowed.
class RefusingFileOps final : public FileOps
{
public:
    RefusingFileOps(fs::path refusedTarget, int refusals)
        : m_refusedTarget(std::move(refusedTarget))
        , m_refusals(refusals)
    {}

    std::error_code rename(const fs::path& from, const fs::path& to) override
    {
        if (to == m_refusedTarget && fs::exists(to) && m_refusals != 0) {
            --m_refusals;
            return std::make_error_code(std::errc::permission_denied);
        }
        return velmaro::common::platform::systemFileOps().rename(from, to);
    }
    std::error_code makeWritable(const fs::path& file) override
    {
        return velmaro::common::platform::systemFileOps().makeWritable(file);
    }
    void pause(std::chrono::milliseconds duration) override { pauses.push_back(duration.count()); }

    std::vector<long long> pauses;

private:
    fs::path m_refusedTarget;
    int m_refusals; // -1: for ever
};

struct Folder
{
    QTemporaryDir dir;
    fs::path path(const char8_t* name) const
    {
        return fs::path(dir.path().toStdU16String()) / fs::path(name);
    }
};

} // namespace

TEST(ReplaceFile, PutsTheNewFileInPlaceThroughRefusalsReadOnlyTargetsAndAccentedFolders)
{
    struct Case
    {
        const char* why;
        const char8_t* folder;
        int refusals; // -1: the target refuses for ever
        bool readOnlyTarget;
        ReplaceWay way;
        std::size_t pauses;
    };
    const Case cases[] = {
        {"a free target is replaced at once", u8"plain", 0, false, ReplaceWay::Renamed, 0},
        {"a target held open for a while: retried with pauses", u8"plain", 3, false,
         ReplaceWay::Retried, 3},
        {"a read-only target is made writable, then replaced", u8"plain", 0, true,
         ReplaceWay::Renamed, 0},
        {"a program folder with an accented name", u8"Niccolò", 0, false, ReplaceWay::Renamed, 0},
        {"a running program that never lets go is moved aside", u8"Niccolò", -1, false,
         ReplaceWay::MovedAside, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Folder root;
        const fs::path folder = root.path(c.folder);
        fs::create_directories(folder);
        const fs::path target = folder / "Velmaro.exe";
        const fs::path source = folder / "newversion.exe";
        writeText(target, "old program");
        writeText(source, "new program");
        if (c.readOnlyTarget) {
            fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
        }
        RefusingFileOps files(target, c.refusals);
        const auto outcome =
            replaceFile(source, target,
                        {5, std::chrono::milliseconds(10), std::chrono::milliseconds(40)}, files);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
        EXPECT_EQ(*outcome, c.way);
        EXPECT_EQ(readText(target), "new program");
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(files.pauses.size(), c.pauses);
        if (c.way == ReplaceWay::MovedAside) {
            EXPECT_EQ(readText(velmaro::common::platform::asideName(target)), "old program");
            velmaro::common::platform::removeAsideCopy(target);
            EXPECT_FALSE(fs::exists(velmaro::common::platform::asideName(target)));
        }
    }
}

TEST(ReplaceFile, PausesGrowUpToTheLongestAndAFailureKeepsBothFiles)
{
    Folder root;
    const fs::path target = root.path(u8"Velmaro.exe");
    const fs::path source = root.path(u8"newversion.exe");
    writeText(target, "old program");
    writeText(source, "new program");
    // Refuses every rename onto the target and the aside name, so nothing can move.
    class Stuck final : public FileOps
    {
    public:
        std::error_code rename(const fs::path&, const fs::path&) override
        {
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        std::error_code makeWritable(const fs::path&) override { return {}; }
        void pause(std::chrono::milliseconds duration) override
        {
            pauses.push_back(duration.count());
        }
        std::vector<long long> pauses;
    } files;
    const auto outcome = replaceFile(
        source, target, {6, std::chrono::milliseconds(10), std::chrono::milliseconds(50)}, files);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code, velmaro::common::ErrorCode::WriteFailed);
    EXPECT_EQ(files.pauses, (std::vector<long long>{10, 20, 40, 50, 50}));
    EXPECT_EQ(readText(target), "old program");
    EXPECT_EQ(readText(source), "new program");
}

TEST(ReplaceFile, AMissingSourceFailsAtOnceWithoutRetries)
{
    Folder root;
    const fs::path target = root.path(u8"Velmaro.exe");
    writeText(target, "old program");
    RefusingFileOps files(target, 0);
    const auto outcome = replaceFile(root.path(u8"absent.exe"), target, {}, files);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(files.pauses.empty());
    EXPECT_EQ(readText(target), "old program");
}

TEST(WaitForProcessEnd, WaitsForAProcessThatEndsAndGivesUpOnOneThatRuns)
{
    QProcess quick;
    quick.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    ASSERT_TRUE(quick.waitForStarted());
    // The wait ends because the process ended, well before the limit.
    EXPECT_TRUE(
        velmaro::common::platform::waitForProcessEnd(quick.processId(), std::chrono::seconds(60)));
    EXPECT_TRUE(quick.waitForFinished(1000));

    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_FALSE(velmaro::common::platform::waitForProcessEnd(running.processId(),
                                                              std::chrono::milliseconds(100)));
    running.kill();
    EXPECT_TRUE(running.waitForFinished(5000));
    EXPECT_TRUE(
        velmaro::common::platform::waitForProcessEnd(running.processId(), std::chrono::seconds(5)));
    EXPECT_TRUE(velmaro::common::platform::waitForProcessEnd(0, std::chrono::seconds(0)));
}
