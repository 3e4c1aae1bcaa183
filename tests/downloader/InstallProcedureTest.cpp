/*
 * Checks how a downloaded program replaces the installed one and what happens when a step fails.
 * runRetryUnit() is tried alone, with steps that fail a set number of times; the Install tests run
 * InstallProcedure on real files in a temporary folder. CountingHooks counts what the code asks
 * for and gives scripted answers, while FakeProcessLauncher records the starts. A test sets files,
 * answers and launcher behaviour first, runs the procedure, then reads the folder and the
 * counters.
 */
#include "downloader/InstallProcedure.h"

#include "common/Signature.h"
#include "common/UsageStats.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/qt/FakeProcessLauncher.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::common::ErrorCode;
using velmaro::common::UsageStats;
using velmaro::downloader::InstallHooks;
using velmaro::downloader::InstallProcedure;
using velmaro::downloader::RetryCounter;
using velmaro::downloader::runRetryUnit;
using velmaro::test_support::FakeProcessLauncher;
using velmaro::test_support::TestProgramFolder;

namespace {

// Hooks that count what the install asked for; questions get `answers` in turn, then No.
struct CountingHooks
{
    // The counters only grow, so one object serves one run; the table tests make a new one for
    // each case.
    int waits = 0;
    int questions = 0;
    int errors = 0;
    int restarts = 0;
    std::vector<bool> answers;
    // Runs before the answer is given, which lets a test repair the folder while the question is
    // open.
    std::function<void()> onQuestion;

    // The hooks keep this object's address: it must outlive the run and must not be moved. With
    // `answers` left empty each question gets No.
    InstallHooks hooks()
    {
        return InstallHooks{[this] { ++waits; },
                            [this] {
                                const std::size_t i = static_cast<std::size_t>(questions++);
                                if (onQuestion) {
                                    onQuestion();
                                }
                                return i < answers.size() && answers[i];
                            },
                            [this] { ++errors; },
                            [this] {
                                ++restarts;
                            }};
    }
};

// Nine values, one per line. The seventh reads back as XlsFiles, the eighth as DownloadedFiles and
// the ninth as DownloadedMegabytes.
const QByteArray kUsage = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n0.5\r\n";

} // namespace

// A failure in whichever step adds one wait and one count. The first five are retried silently;
// from the sixth on each one asks, where Yes retries and No moves on.
TEST(RetryUnit, FiveSilentRetriesThenTheQuestion)
{
    struct Case
    {
        const char* label;
        std::vector<int> failuresPerStep; // how often each step fails before it succeeds
        std::vector<bool> answers;
        int waits;
        int questions;
        int runsOfLastStep; // successful runs of the last step
    };
    // In {3, 3} neither step fails more than three times, but 3 + 3 = 6 brings the question. In
    // {8, 0} failures 6, 7 and 8 ask: 8 waits, 3 questions. In {0, 100} the No after the sixth
    // failure gives up the last step, which has then never succeeded.
    const Case cases[] = {
        {"no failure", {0, 0}, {}, 0, 0, 1},
        {"five failures stay silent", {5, 0}, {}, 5, 0, 1},
        {"the sixth failure asks, Yes retries", {6, 0}, {true}, 6, 1, 1},
        {"every failure counts, whatever step", {3, 3}, {true}, 6, 1, 1},
        {"No walks on past the failed step", {0, 100}, {false}, 6, 1, 0},
        {"after Yes each new failure asks again", {8, 0}, {true, true, true}, 8, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy, because the steps count it down. They refer to it while the unit runs, so it
        // must not be resized once they are built.
        std::vector<int> left = c.failuresPerStep;
        int lastStepRuns = 0;
        std::vector<std::function<bool()>> steps;
        for (std::size_t i = 0; i < left.size(); ++i) {
            // `i` is captured by value, since the loop variable is gone when the step runs.
            steps.push_back([&, i] {
                if (left[i] > 0) {
                    --left[i];
                    return false;
                }
                lastStepRuns += i + 1 == left.size() ? 1 : 0;
                return true;
            });
        }
        CountingHooks hooks;
        hooks.answers = c.answers;
        RetryCounter counter;
        runRetryUnit(steps, counter, hooks.hooks());
        EXPECT_EQ(hooks.waits, c.waits);
        EXPECT_EQ(hooks.questions, c.questions);
        // A question does not reset the counter, so it equals the waits after Yes and No alike.
        EXPECT_EQ(counter.count(), c.waits);
        EXPECT_EQ(lastStepRuns, c.runsOfLastStep);
    }
}

class Install : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old version"));
        ASSERT_TRUE(folder.writeWork(u"Velmaro.exe"_s, "new version"));
    }

    // The download is looked for under the product's own file name in the work folder. SetUp()
    // writes files for Velmaro only, so a test of another product has to write its own pair.
    InstallProcedure procedure(const QString& product = u"Velmaro"_s)
    {
        return InstallProcedure(product, folder.programFolder(),
                                folder.workPath(product + u".exe"_s), launcher, hooks.hooks());
    }

    // For tests in which Uso.dat is known to be complete; the result is taken without a check.
    UsageStats usage() { return *UsageStats::read(folder.fsPath(u"Uso.dat"_s)); }

    TestProgramFolder folder;
    FakeProcessLauncher launcher;
    CountingHooks hooks;
};

TEST_F(Install, ReplacesBacksUpRecordsAndStarts)
{
    ASSERT_TRUE(folder.write(u"Uso.dat"_s, kUsage));
    // An earlier backup is replaced: afterwards the .bak holds the program that was installed
    // until now.
    ASSERT_TRUE(folder.write(u"Velmaro.exe.bak"_s, "older backup"));
    procedure().run();

    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "new version");
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), "old version");
    EXPECT_FALSE(folder.existsWork(u"Velmaro.exe"_s));
    // Only the download figures move: 8 files become 9, and the 11 bytes of "new version" add 11 /
    // 1000000 to 0.5.
    const UsageStats stats = usage();
    EXPECT_EQ(stats.XlsFiles, 7);
    EXPECT_EQ(stats.DownloadedFiles, 9);
    EXPECT_FLOAT_EQ(stats.DownloadedMegabytes, 0.5F + 11.0F / 1000000.0F);
    EXPECT_EQ(hooks.errors, 0);
    EXPECT_EQ(hooks.waits, 0);
    EXPECT_EQ(hooks.restarts, 1);
    ASSERT_EQ(launcher.count(), 1);
    EXPECT_EQ(launcher.starts()[0].program, folder.path(u"Velmaro.exe"_s));
    // The full listing shows that no intermediate file stays. Settings.ini comes with the test
    // folder.
    EXPECT_EQ(folder.entries(), (QStringList{u"Settings.ini"_s, u"Uso.dat"_s, u"Velmaro.exe"_s,
                                             u"Velmaro.exe.bak"_s}));
}

TEST_F(Install, NeskarotRecordsNothing)
{
    ASSERT_TRUE(folder.write(u"Neskarot.exe"_s, "old version"));
    ASSERT_TRUE(folder.writeWork(u"Neskarot.exe"_s, "new version"));
    ASSERT_TRUE(folder.write(u"Uso.dat"_s, kUsage));
    procedure(u"Neskarot"_s).run();

    EXPECT_EQ(folder.read(u"Neskarot.exe"_s), "new version");
    EXPECT_EQ(folder.read(u"Neskarot.exe.bak"_s), "old version");
    EXPECT_EQ(folder.read(u"Uso.dat"_s), kUsage);
    EXPECT_EQ(hooks.errors, 0);
    EXPECT_EQ(launcher.count(), 1);
}

// For Neskarot a failed start counts like a failed file step: starts 1 to 5 fail silently, the
// sixth asks, and No ends the run without an error message.
TEST_F(Install, NeskarotRetriesItsStartToo)
{
    ASSERT_TRUE(folder.write(u"Neskarot.exe"_s, "old version"));
    ASSERT_TRUE(folder.writeWork(u"Neskarot.exe"_s, "new version"));
    launcher.setSucceeds(false);
    procedure(u"Neskarot"_s).run();
    // five silent retries, then the question, answered No: walk on to the end
    EXPECT_EQ(launcher.count(), 6);
    EXPECT_EQ(hooks.waits, 6);
    EXPECT_EQ(hooks.questions, 1);
    EXPECT_EQ(hooks.errors, 0);
}

// Trouble with Uso.dat costs messages, not the installation: in each case the new program is in
// place and started.
TEST_F(Install, UsageFileMissingShortOrUnwritable)
{
    struct Case
    {
        const char* label;
        std::optional<QByteArray> usage; // none: no file
        bool folderInstead;              // "Uso.dat" is a folder: neither readable nor writable
        int errors;
        std::int32_t xls;
        std::int32_t downloaded;
        // The default is the 3 bytes of "new" added to a stored amount of zero.
        float megabytes = 3.0F / 1000000.0F;
    };
    // With three values, numbers four to nine are missing: 9 - 3 = 6 messages, XlsFiles 0 and
    // DownloadedFiles 0 + 1. An "x" as the third value costs one message, and 7, 8 + 1 and 0.5
    // still come through.
    const Case cases[] = {
        // the open fails: one message, the file is written anew
        {"missing: written anew", std::nullopt, false, 1, 0, 1},
        {"eight values: the read ones kept", QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"),
         false, 1, 7, 9},
        // each of the six reads past the end fails on its own
        {"three values: a message per missing one", QByteArray("1\r\n2\r\n3\r\n"), false, 6, 0, 1},
        // one bad read must not cost the values after it
        {"a value that is no number: the rest kept",
         QByteArray("1\r\n2\r\nx\r\n4\r\n5\r\n6\r\n7\r\n8\r\n0.5\r\n"), false, 1, 7, 9,
         0.5F + 3.0F / 1000000.0F},
        {"a folder: read and write fail", std::nullopt, true, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs its own folder, as SetUp() runs once for the whole test and files of one
        // case would reach the next.
        TestProgramFolder local;
        ASSERT_TRUE(local.write(u"Velmaro.exe"_s, "old"));
        ASSERT_TRUE(local.writeWork(u"Velmaro.exe"_s, "new"));
        if (c.usage) {
            ASSERT_TRUE(local.write(u"Uso.dat"_s, *c.usage));
        }
        if (c.folderInstead) {
            ASSERT_TRUE(local.makeFolder(u"Uso.dat"_s));
        }
        CountingHooks counting;
        FakeProcessLauncher starts;
        InstallProcedure(u"Velmaro"_s, local.programFolder(), local.workPath(u"Velmaro.exe"_s),
                         starts, counting.hooks())
            .run();
        EXPECT_EQ(counting.errors, c.errors);
        EXPECT_EQ(local.read(u"Velmaro.exe"_s), "new");
        EXPECT_EQ(starts.count(), 1) << "the product starts all the same";
        // A folder has no figures to read back, so the expected ones are not used in that case.
        if (!c.folderInstead) {
            const auto stats = UsageStats::read(local.fsPath(u"Uso.dat"_s));
            ASSERT_TRUE(stats) << "a whole nine-value file";
            EXPECT_EQ(stats->XlsFiles, c.xls);
            EXPECT_EQ(stats->DownloadedFiles, c.downloaded);
            EXPECT_FLOAT_EQ(stats->DownloadedMegabytes, c.megabytes);
        }
    }
}

TEST_F(Install, LockedExecutableIsRetriedThenAskedAndYesCompletes)
{
    // A folder in the executable's place cannot be read or replaced, like a running program.
    QDir(folder.programFolder()).remove(u"Velmaro.exe"_s);
    ASSERT_TRUE(folder.write(u"Velmaro.exe/locked"_s, "x"));
    hooks.answers = {true};
    // Called within the sixth failure's question, before its Yes, so the retry finds a plain file
    // to back up and replace.
    hooks.onQuestion = [this] {
        // the user closes the product: the executable is a plain file again
        QDir(folder.path(u"Velmaro.exe"_s)).removeRecursively();
        folder.write(u"Velmaro.exe"_s, "old version");
    };
    procedure().run();

    EXPECT_EQ(hooks.waits, 6);
    EXPECT_EQ(hooks.questions, 1);
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "new version");
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), "old version");
    EXPECT_EQ(launcher.count(), 1);
}

// The backup has to leave the executable in place: had it moved the file away, the failed replace
// would leave nothing to start.
TEST_F(Install, AFailedReplaceNeverLeavesTheProductWithoutItsExecutable)
{
    // The download went away after its check: every replace fails after the backup worked.
    hooks.answers = {false};
    InstallProcedure(u"Velmaro"_s, folder.programFolder(), folder.workPath(u"gone.exe"_s), launcher,
                     hooks.hooks())
        .run();

    EXPECT_EQ(hooks.waits, 6);
    EXPECT_EQ(hooks.questions, 1);
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "old version");
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), "old version");
    EXPECT_EQ(launcher.count(), 1) << "No walks on to the start of the old version";
}

// Once the new program is in place a retry (here of Neskarot's start) backs up nothing more: the
// backup keeps the program installed before.
TEST_F(Install, ARetryAfterTheReplaceKeepsTheOldBackup)
{
    ASSERT_TRUE(folder.write(u"Neskarot.exe"_s, "old version"));
    ASSERT_TRUE(folder.writeWork(u"Neskarot.exe"_s, "new version"));
    // The start fails after the replace, so each retry finds the new program installed. Backing up
    // again would put "new version" into the .bak.
    launcher.setSucceeds(false);
    procedure(u"Neskarot"_s).run();
    EXPECT_EQ(folder.read(u"Neskarot.exe"_s), "new version");
    EXPECT_EQ(folder.read(u"Neskarot.exe.bak"_s), "old version");
}

TEST_F(Install, NoAtEveryQuestionWalksOnThroughEachFailingStep)
{
    // The file from SetUp() has to go first, for a folder cannot take the name of an existing
    // file.
    QDir(folder.programFolder()).remove(u"Velmaro.exe"_s);
    ASSERT_TRUE(folder.write(u"Velmaro.exe/locked"_s, "x"));
    procedure().run();
    // six failures of the backup, No; the replace fails as well and counts as the seventh, No
    EXPECT_EQ(hooks.waits, 7);
    // The count goes on after a No, so the replace gets no silent tries of its own: its first
    // failure asks at once.
    EXPECT_EQ(hooks.questions, 2);
    EXPECT_EQ(folder.read(u"Velmaro.exe/locked"_s), "x");
    EXPECT_FALSE(folder.exists(u"Velmaro.exe.new"_s));
}
