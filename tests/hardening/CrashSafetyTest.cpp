// Kills a writer of the programs' crash-safe files with SIGKILL at random moments and checks,
// after every kill, that each file is the whole old or the whole new content: never short, never
// empty, never missing. VELMARO_CRASH_KILLS sets the kills per file (40 unless set).
#include "common/ItemFile.h"
#include "common/UsageStats.h"
#include "tests/hardening/CrashContent.h"
#include "tests/support/folders/TempFolder.h"
#include "velmaro/update/LiveUpdateFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmaro::hardening {
namespace {

namespace fs = std::filesystem;

enum class Kind { Usage, VersionFile, LocalRecord, Executable };

struct Watched
{
    std::string name; // in the program folder
    Kind kind;
    bool mayBeMissing = false; // "newversion.exe" is gone once Starter has renamed it
};

struct Mode
{
    std::string name;
    std::vector<Watched> files;
};

void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool isWhole(Kind kind, const std::string& bytes)
{
    switch (kind) {
    case Kind::Usage:
        return isWholeUsageFile(bytes);
    case Kind::VersionFile:
        return versionFileGeneration(bytes).has_value();
    case Kind::LocalRecord:
        return isWholeLocalRecord(bytes);
    case Kind::Executable:
        return executableGeneration(bytes).has_value();
    }
    return false;
}

std::string initialContent(Kind kind)
{
    switch (kind) {
    case Kind::Usage:
        return usageText(0);
    case Kind::VersionFile:
        return versionFileText(0);
    case Kind::LocalRecord: {
        std::vector<update::FileStamp> record;
        for (int i = 0; i < kRecordNames; ++i) {
            record.push_back({std::string(recordName(i)), "0"});
        }
        return update::localRecordText(record);
    }
    case Kind::Executable:
        return executableBytes(0);
    }
    return {};
}

int killsPerFile()
{
    const char* given = std::getenv("VELMARO_CRASH_KILLS");
    const int kills = given != nullptr ? std::atoi(given) : 0;
    return kills > 0 ? kills : 40;
}

// Starts the writer, lets it complete `generations` generations, then kills it `fraction` of
// the way into the next one (measured by the last generation's time, or `guess` when none was
// timed). Gives the last generation's time, or nothing when the harness failed.
std::optional<std::chrono::nanoseconds> startAndKill(const std::vector<std::string>& arguments,
                                                     int generations,
                                                     double fraction,
                                                     std::chrono::nanoseconds guess)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    using Clock = std::chrono::steady_clock;
    bool ok = true;
    char mark = 0;
    ok = ::read(pipeFds[0], &mark, 1) == 1 && mark == 'R';
    Clock::time_point last = Clock::now();
    std::chrono::nanoseconds took = guess;
    for (int g = 0; ok && g < generations; ++g) {
        ok = ::read(pipeFds[0], &mark, 1) == 1 && mark == '.';
        const Clock::time_point now = Clock::now();
        took = now - last;
        last = now;
    }
    std::this_thread::sleep_until(
        last + std::chrono::nanoseconds(static_cast<std::int64_t>(fraction * took.count())));
    ::kill(pid, SIGKILL);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A writer that ended on its own (instead of by the kill) is a broken harness.
    if (!ok || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        return std::nullopt;
    }
    return took;
}

struct KillResult
{
    std::map<std::string, int> damaged;
    std::map<std::string, int> changed; // kills after which the file held another whole content
    std::set<std::string> leftovers;    // names of temporary files killed writes left behind
};

// Prepares a program folder with generation 0 of every watched file and kills the writer of
// `mode` `kills` times, checking every watched file after each kill.
KillResult killRepeatedly(const Mode& mode, int kills)
{
    KillResult result;
    test_support::TempFolder folder;
    if (folder.path().empty()) {
        ADD_FAILURE() << "no temporary folder";
        return result;
    }
    const fs::path program = folder.path() / "program";
    fs::create_directories(program);
    fs::create_directories(folder.path() / "work");
    std::set<std::string> expected;
    for (const Watched& w : mode.files) {
        writeWhole(program / w.name, initialContent(w.kind));
        expected.insert(w.name);
    }

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> generations(0, 2);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::chrono::nanoseconds generationTime = std::chrono::milliseconds(2);
    std::map<std::string, std::string> before;
    for (int i = 0; i < kills; ++i) {
        for (const Watched& w : mode.files) {
            before[w.name] = readWhole(program / w.name);
        }
        const int complete = generations(random);
        const auto took = startAndKill({CRASH_WRITER_PATH, mode.name, folder.path().string(),
                                        std::to_string(1 + static_cast<std::int64_t>(i) * 1000000)},
                                       complete, fraction(random), generationTime);
        if (!took) {
            ADD_FAILURE() << "the writer did not run until killed, kill " << i;
            return result;
        }
        if (complete > 0) {
            generationTime = *took;
        }
        for (const Watched& w : mode.files) {
            const fs::path file = program / w.name;
            std::error_code ec;
            if (!fs::exists(file, ec)) {
                if (!w.mayBeMissing) {
                    ++result.damaged[w.name];
                    writeWhole(file, initialContent(w.kind));
                }
                continue;
            }
            const std::string bytes = readWhole(file);
            if (!isWhole(w.kind, bytes)) {
                ++result.damaged[w.name];
                writeWhole(file, initialContent(w.kind));
            } else if (bytes != before[w.name]) {
                ++result.changed[w.name];
            }
        }
        // Temporary files a killed write left beside the targets: noted, then cleared so the
        // next writer starts from the same folder.
        for (const auto& entry : fs::directory_iterator(program)) {
            const std::string name = entry.path().filename().string();
            if (expected.count(name) == 0) {
                result.leftovers.insert(name);
                fs::remove_all(entry.path());
            }
        }
    }
    return result;
}

// One row per writer: each needs its own folder and files, and CI runs the rows in parallel.
class CrashSafety : public testing::TestWithParam<Mode>
{};

TEST_P(CrashSafety, EveryKillLeavesEachFileWhole)
{
    const Mode& mode = GetParam();
    const int kills = killsPerFile();
    KillResult result = killRepeatedly(mode, kills);
    for (const Watched& w : mode.files) {
        std::printf("[crash-safety] %-10s %-16s kills %d, replaced meanwhile %d, damaged %d\n",
                    mode.name.c_str(), w.name.c_str(), kills, result.changed[w.name],
                    result.damaged[w.name]);
        EXPECT_EQ(result.damaged[w.name], 0) << w.name << " short, empty, mixed or missing";
        // Without writes between the kills the test would prove nothing.
        EXPECT_GT(result.changed[w.name], 0) << w.name;
    }
    std::string names;
    for (const std::string& name : result.leftovers) {
        names += " " + name;
    }
    std::printf("[crash-safety] %-10s temporary files left by killed writes: %zu%s\n",
                mode.name.c_str(), result.leftovers.size(), names.c_str());
}

// The check itself: a writer that truncates and rewrites the file in place is caught.
TEST(CrashSafetyCheck, CatchesAWriterThatRewritesInPlace)
{
    const KillResult result = killRepeatedly({"plain", {{"Velmaro.exe", Kind::Executable}}}, 40);
    EXPECT_GT(result.damaged.count("Velmaro.exe") == 1 ? result.damaged.at("Velmaro.exe") : 0, 0);
}

const Mode kModes[] = {
    {"uso", {{"Uso.dat", Kind::Usage}}},
    {"lastupdate", {{"lastupdate.txt", Kind::VersionFile}}},
    {"liveupdate", {{"liveupdate.txt", Kind::LocalRecord}}},
    {"install",
     {{"Velmaro.exe", Kind::Executable},
      {"Velmaro.exe.bak", Kind::Executable},
      {"Uso.dat", Kind::Usage}}},
    {"starter",
     {{"Velmaro.exe", Kind::Executable},
      {"Velmaro.exe.bak", Kind::Executable},
      {"newversion.exe", Kind::Executable, true}}},
};

INSTANTIATE_TEST_SUITE_P(Writers,
                         CrashSafety,
                         testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& row) { return row.param.name; });

} // namespace
} // namespace velmaro::hardening
