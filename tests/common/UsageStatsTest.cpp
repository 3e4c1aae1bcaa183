#include "common/UsageStats.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace Qt::StringLiterals;
using velmaro::common::ErrorCode;
using velmaro::common::UsageStats;
using velmaro::test_support::FakeClock;
using velmaro::test_support::TestProgramFolder;

namespace {

const QString kUso = u"Uso.dat"_s;
const QByteArray kNineZeros = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

std::array<double, 9> valuesOf(const UsageStats& s)
{
    return {double(s.Uses),     double(s.Hours),           double(s.Minutes),
            double(s.Seconds),  double(s.DxfFiles),        double(s.DocFiles),
            double(s.XlsFiles), double(s.DownloadedFiles), double(s.DownloadedMegabytes)};
}

UsageStats stored(int hours, int minutes, int seconds)
{
    UsageStats s;
    s.Hours = hours;
    s.Minutes = minutes;
    s.Seconds = seconds;
    return s;
}

class UsageStatsFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::filesystem::path uso() const { return folder.fsPath(kUso); }

    TestProgramFolder folder;
    FakeClock& clock = folder.clock();
};

} // namespace

TEST_F(UsageStatsFile, FirstRunCreatesZerosAndNinetySecondsAreSaved)
{
    UsageStats stats = UsageStats::load(uso());
    EXPECT_EQ(folder.read(kUso), kNineZeros);
    stats.noteRunStart(clock);
    clock.advance(90);
    ASSERT_TRUE(stats.save(uso(), clock).has_value());
    EXPECT_EQ(folder.read(kUso), "1\r\n0\r\n1\r\n30\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
}

TEST_F(UsageStatsFile, DamagedFilesAreResetToNineZeros)
{
    struct Case
    {
        const char* label;
        QByteArray content;
    };
    const Case cases[] = {
        {"eight values", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"},
        {"empty file", ""},
        {"letters", "1\r\n2\r\nabc\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
        // a fraction is no whole number for the first eight
        {"fraction in a count", "1.5\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
        // beyond 32 bits
        {"count too big", "4294967296\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"},
        {"decimal count too big", "2147483648.0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"},
        {"ninth not a number", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nx\r\n"},
        {"ninth out of range", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1e400\r\n"},
        {"ninth inf", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\ninf\r\n"},
        {"binary garbage", QByteArray("\x00\xff\x01garbage", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(folder.write(kUso, c.content));
        const UsageStats stats = UsageStats::load(uso());
        EXPECT_EQ(valuesOf(stats), valuesOf(UsageStats()));
        EXPECT_EQ(folder.read(kUso), kNineZeros);
    }
}

TEST_F(UsageStatsFile, ReaderAcceptsTheFormsOfTheFile)
{
    struct Case
    {
        const char* label;
        QByteArray content;
        std::array<double, 9> values;
    };
    const Case cases[] = {
        {"plain",
         "12\r\n3\r\n7\r\n0\r\n1\r\n2\r\n3\r\n4\r\n0.5\r\n",
         {12, 3, 7, 0, 1, 2, 3, 4, 0.5}},
        // the ninth written without a digit before the mark
        {"point five",
         "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n.5\r\n",
         {0, 0, 0, 0, 0, 0, 0, 0, 0.5}},
        {"exponent",
         "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n2.5E+2\r\n",
         {0, 0, 0, 0, 0, 0, 0, 0, 250}},
        {"negative",
         "-1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n-7\r\n-1.25\r\n",
         {-1, 0, 0, 0, 0, 0, 0, -7, -1.25}},
        // a comma between values on one line, blanks before values, LF line ends
        {"commas and blanks", "1, 2,3\n  4\n5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // counts written by a program that writes every number with a decimal part
        {"whole numbers as decimals",
         "3.0\r\n2.\r\n1.5E1\r\n-4.00\r\n0.0\r\n0\r\n0\r\n2147483647.0\r\n1\r\n",
         {3, 2, 15, -4, 0, 0, 0, 2147483647, 1}},
        // values after the ninth are not looked at
        {"extra values",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nrubbish\r\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(folder.write(kUso, c.content));
        const UsageStats stats = UsageStats::load(uso());
        EXPECT_EQ(valuesOf(stats), c.values);
        EXPECT_EQ(folder.read(kUso), c.content) << "a good file is not rewritten by the load";
    }
}

TEST(UsageStats, TotalTimeAddsTheRunRoundingHalvesToEven)
{
    struct Case
    {
        const char* label;
        UsageStats stats;
        double startOfDay;
        double elapsed;
        int h, m, s;
    };
    const Case cases[] = {
        {"ninety seconds", stored(0, 0, 0), 36000, 90, 0, 1, 30},
        // the panel during a run that carries over an hour
        {"after 5 s", stored(2, 59, 50), 36000, 5, 2, 59, 55},
        {"after 14 s", stored(2, 59, 50), 36000, 14, 3, 0, 4},
        {"after 15 s", stored(2, 59, 50), 36000, 15, 3, 0, 5},
        // a half goes to the even neighbour, both ways
        {"29.5 up to 30", stored(0, 0, 0), 36000, 29.5, 0, 0, 30},
        {"30.5 down to 30", stored(0, 0, 0), 36000, 30.5, 0, 0, 30},
        {"stored 29 plus 0.5", stored(0, 0, 29), 36000, 0.5, 0, 0, 30},
        // stored minutes and seconds above 59 are normalised by the arithmetic
        {"unnormalised store", stored(1, 75, 130), 36000, 0, 2, 17, 10},
        {"big total", stored(100000, 0, 0), 0, 3600, 100001, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeClock clock(c.startOfDay, 5000);
        UsageStats stats = c.stats;
        stats.noteRunStart(clock);
        clock.advance(c.elapsed);
        const UsageStats::TotalTime total = stats.totalTime(clock);
        EXPECT_EQ(total.hours, c.h);
        EXPECT_EQ(total.minutes, c.m);
        EXPECT_EQ(total.seconds, c.s);
    }
}

TEST(UsageStats, ElapsedTimeIsTheMonotonicTimeWhateverTheTimeOfDayDoes)
{
    struct Case
    {
        const char* label;
        double startOfDay;
        double nowOfDay;
        std::int64_t monotonicSeconds; // what the monotonic clock saw pass
        double elapsed;
    };
    const Case cases[] = {
        {"23:59:50 to 00:00:10", 86390, 10, 20, 20},
        {"two midnights", 86390, 10, 2 * 86400 + 20, 2 * 86400 + 20},
        {"same day", 100, 160, 60, 60},
        // 02:59:30 summer time, one minute later 02:00:30 winter time: no day added
        {"daylight saving back", 3 * 3600 - 30, 2 * 3600 + 30, 60, 60},
        // 01:59:30, one minute later 03:00:30: no hour added
        {"daylight saving forward", 2 * 3600 - 30, 3 * 3600 + 30, 60, 60},
        // set back by 2 s one second after the start: no day added, the second counts
        {"clock stepped back 2 s", 36000, 35999, 1, 1},
        {"clock stepped back across midnight", 5, 86398, 3, 3},
        {"clock set forward a day", 36000, 36010, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeClock clock(c.startOfDay, 0);
        UsageStats stats;
        stats.noteRunStart(clock);
        clock.setTimeOfDay(c.nowOfDay);
        clock.setMonotonicMilliseconds(c.monotonicSeconds * 1000);
        EXPECT_DOUBLE_EQ(stats.elapsedSeconds(clock), c.elapsed);
    }
}

TEST(UsageStats, TickTextsShowEarlierRunsAndTheRunningTotal)
{
    FakeClock clock;
    UsageStats stats = stored(3, 6, 55);
    EXPECT_EQ(stats.tickTexts(clock).uses, u"Uso: 0"_s);
    stats.Uses = 12;
    stats.noteRunStart(clock);
    clock.advance(5);
    const UsageStats::TickTexts texts = stats.tickTexts(clock);
    EXPECT_EQ(texts.uses, u"Uso: 12"_s);
    EXPECT_EQ(texts.timer, u"3h 7m 0s"_s);
    EXPECT_EQ(stats.Seconds, 55) << "a tick stores nothing";
}

TEST_F(UsageStatsFile, SaveAddsToWhatAnotherRunSavedMeanwhile)
{
    ASSERT_TRUE(folder.write(kUso, "4\r\n1\r\n0\r\n0\r\n9\r\n8\r\n7\r\n6\r\n1.5\r\n"));
    UsageStats stats = UsageStats::load(uso());
    stats.noteRunStart(clock);
    stats.DownloadedFiles += 1; // a live update during the run
    // another run ends first and saves its use and time
    ASSERT_TRUE(folder.write(kUso, "5\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    clock.advance(61);
    ASSERT_TRUE(stats.save(uso(), clock).has_value());
    EXPECT_EQ(folder.read(kUso), "6\r\n2\r\n1\r\n1\r\n9\r\n8\r\n7\r\n7\r\n1.5\r\n");
    EXPECT_EQ(stats.Uses, 6);
    EXPECT_EQ(stats.Minutes, 1);
}

TEST_F(UsageStatsFile, SaveKeepsTheValuesInMemoryWhenTheFileWentAway)
{
    ASSERT_TRUE(folder.write(kUso, "4\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    UsageStats stats = UsageStats::load(uso());
    stats.noteRunStart(clock);
    ASSERT_TRUE(QFile::remove(folder.path(kUso)));
    clock.advance(2);
    ASSERT_TRUE(stats.save(uso(), clock).has_value());
    EXPECT_EQ(folder.read(kUso), "5\r\n1\r\n0\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
}

TEST_F(UsageStatsFile, WriteFailureLeavesNoShortFile)
{
    // a folder where "Uso.dat" should be: nothing can be written there
    ASSERT_TRUE(folder.makeFolder(kUso));
    UsageStats stats = UsageStats::load(uso());
    EXPECT_EQ(valuesOf(stats), valuesOf(UsageStats()));
    stats.noteRunStart(clock);
    clock.advance(10);
    const auto saved = stats.save(uso(), clock);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(folder.entries(), (QStringList{u"Settings.ini"_s, kUso})) << "no temporary file left";
    EXPECT_TRUE(QFileInfo(folder.path(kUso)).isDir());

    const auto added = UsageStats::addDownload(uso(), 1000);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(folder.entries(), (QStringList{u"Settings.ini"_s, kUso}));
}

TEST_F(UsageStatsFile, MegabytesReadBackAsTheSameSingle)
{
    const float values[] = {0.5F, 0.1F, 123.456F, 1e-7F, 3.0F, 16777216.0F, 0.0F};
    for (const float v : values) {
        SCOPED_TRACE(v);
        UsageStats stats;
        stats.DownloadedMegabytes = v;
        ASSERT_TRUE(stats.write(uso()).has_value());
        const auto back = UsageStats::read(uso());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->DownloadedMegabytes, v);
    }
    UsageStats half;
    half.DownloadedMegabytes = 0.5F;
    EXPECT_EQ(half.fileText(), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0.5\r\n");
    // a few hundred bytes, or very many megabytes, still give a plain decimal number
    EXPECT_EQ(velmaro::common::megabytesText(0.0002F), "0.0002");
    EXPECT_EQ(velmaro::common::megabytesText(1e-7F), "0.0000001");
    EXPECT_EQ(velmaro::common::megabytesText(1000000.0F), "1000000");
}

TEST_F(UsageStatsFile, AddDownloadCountsOneFileAndItsMegabytes)
{
    ASSERT_TRUE(folder.write(kUso, "3\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n0.5\r\n"));
    ASSERT_TRUE(UsageStats::addDownload(uso(), 2500000).has_value());
    EXPECT_EQ(folder.read(kUso), "3\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n8\r\n3\r\n");

    // a missing file is written anew from zeros, and the caller hears of the failed read
    ASSERT_TRUE(QFile::remove(folder.path(kUso)));
    const auto fresh = UsageStats::addDownload(uso(), 1048576);
    ASSERT_FALSE(fresh.has_value());
    EXPECT_NE(fresh.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(folder.read(kUso), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1.048576\r\n");

    // a short file keeps the values it has
    ASSERT_TRUE(folder.write(kUso, "3\r\n1\r\n"));
    EXPECT_FALSE(UsageStats::addDownload(uso(), 0).has_value());
    EXPECT_EQ(folder.read(kUso), "3\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n");

    // a value that is no number stays 0, the values after it are kept
    ASSERT_TRUE(folder.write(kUso, "3\r\n1\r\n2\r\n3\r\nx\r\n5\r\n6\r\n7\r\n0.5\r\n"));
    EXPECT_FALSE(UsageStats::addDownload(uso(), 0).has_value());
    EXPECT_EQ(folder.read(kUso), "3\r\n1\r\n2\r\n3\r\n0\r\n5\r\n6\r\n8\r\n0.5\r\n");
}
