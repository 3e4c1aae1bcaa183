/*
 * Checks the progress figures without a window or a timer. A test feeds ProgressDisplay one tick
 * at a time and gets back a set of texts, in which a missing value means there is nothing new to
 * show. The display remembers the last size between ticks, so their order counts and unrelated
 * cases need a display of their own. The other tests cover number formatting, the minimum and the
 * parsing of the size reply.
 */
#include "downloader/ProgressDisplay.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::downloader::Min;
using velmaro::downloader::ProgressDisplay;
using velmaro::downloader::ProgressInput;
using velmaro::downloader::ProgressTexts;
using velmaro::downloader::signedPlaceText;
using velmaro::downloader::sizeFromReply;

namespace {

// An `s` without a value stands for a file whose size cannot be measured; `e` is the expected
// size.
ProgressInput
input(std::optional<std::int64_t> s, std::int32_t e, float seconds, bool minimized = false)
{
    return ProgressInput{s, e, seconds, minimized, u"Velmaro"_s};
}

} // namespace

TEST(ProgressDisplay, AmountAndBarFollowTheirOwnFormulas)
{
    struct Case
    {
        std::int64_t s;
        std::int32_t e;
        QString amount;
        int bar;
        const char* why;
    };
    // Figures are cut to whole units: 1023 / 1024 shows 0 kB, and 1023 / 2000 = 51.15% shows 51.
    // Past the end the text goes on to 200%, while the bar stops at 100.
    const Case cases[] = {
        {524288, 1048576, u"Scaricati 512 kB su 1024 kB, pari al 50%"_s, 50, "half way"},
        {0, 1048576, u"Scaricati 0 kB su 1024 kB, pari al 0%"_s, 0, "nothing yet"},
        {1023, 2000, u"Scaricati 0 kB su 1 kB, pari al 51%"_s, 51, "kB are floored"},
        {999, 1000, u"Scaricati 0 kB su 0 kB, pari al 99%"_s, 99, "just below the end"},
        {1000, 1000, u"Scaricati 0 kB su 0 kB, pari al 100%"_s, 100, "the end"},
        // S / E x 100 and S x 100 / E round apart: 28.999... against 29
        {29, 100, u"Scaricati 0 kB su 0 kB, pari al 28%"_s, 29, "two percentage orders"},
        {2048, 1024, u"Scaricati 2 kB su 1 kB, pari al 200%"_s, 100, "more than announced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ProgressDisplay display;
        const ProgressTexts texts = display.tick(input(c.s, c.e, 1.0F));
        ASSERT_TRUE(texts.amount && texts.bar);
        EXPECT_EQ(*texts.amount, c.amount);
        EXPECT_EQ(*texts.bar, c.bar);
        EXPECT_FALSE(texts.caption) << "not minimized";
    }
}

TEST(ProgressDisplay, TimeLinesOnlyWhenTheSizeChanged)
{
    ProgressDisplay display;
    // first tick with an empty file: S equals the last size 0, the time lines stay empty
    ProgressTexts texts = display.tick(input(0, 1048576, 0.1F));
    EXPECT_FALSE(texts.elapsed || texts.remaining || texts.speed);

    // 524288 / 10 = 52428.8 bytes per second, shown as 52 because the speed counts 1000 bytes to a
    // kB.
    texts = display.tick(input(524288, 1048576, 10.0F));
    EXPECT_EQ(texts.elapsed, u"Tempo trascorso 10 secondi"_s);
    EXPECT_EQ(texts.remaining, u"Tempo rimanente 10 secondi"_s);
    EXPECT_EQ(texts.speed, u"Velocità media download 52 kB/s"_s);
    EXPECT_EQ(display.lastSize(), 524288);

    // no data arrived: the three lines stand still, the amount line is still written
    texts = display.tick(input(524288, 1048576, 12.5F));
    EXPECT_FALSE(texts.elapsed || texts.remaining || texts.speed);
    EXPECT_TRUE(texts.amount);

    // The 12.5 seconds are cut to 12 in the text only: the speed is still 600000 / 12.5 = 48000.
    texts = display.tick(input(600000, 1048576, 12.5F));
    EXPECT_EQ(texts.elapsed, u"Tempo trascorso 12 secondi"_s);
    EXPECT_EQ(texts.remaining, u"Tempo rimanente 9 secondi"_s); // 448576 / 48000 = 9.3
    EXPECT_EQ(texts.speed, u"Velocità media download 48 kB/s"_s);
}

TEST(ProgressDisplay, SkipsWhatCannotBeComputed)
{
    {
        SCOPED_TRACE("E = 0: every figure divided by it stays");
        ProgressDisplay display;
        // Minimized, yet without a caption, because its percentage needs E as well. The speed is
        // 4096 / 2 = 2048 bytes per second.
        const ProgressTexts texts = display.tick(input(4096, 0, 2.0F, true));
        EXPECT_FALSE(texts.amount || texts.bar || texts.caption);
        EXPECT_EQ(texts.elapsed, u"Tempo trascorso 2 secondi"_s);
        EXPECT_EQ(texts.speed, u"Velocità media download 2 kB/s"_s);
        EXPECT_EQ(texts.remaining, u"Tempo rimanente-2 secondi"_s); // (0 - 4096) / 2048
    }
    {
        SCOPED_TRACE("file not measurable: only the elapsed time moves");
        ProgressDisplay display;
        // Sets the last size to 100; the tick without a size must leave it there.
        display.tick(input(100, 1000, 1.0F));
        const ProgressTexts texts = display.tick(input(std::nullopt, 1000, 3.0F, true));
        EXPECT_FALSE(texts.amount || texts.bar || texts.caption || texts.remaining || texts.speed);
        EXPECT_EQ(texts.elapsed, u"Tempo trascorso 3 secondi"_s);
        EXPECT_EQ(display.lastSize(), 100);
    }
    {
        SCOPED_TRACE("e = 0: no remaining time and no speed");
        ProgressDisplay display;
        // The size went from 0 to 100, so the time lines are due, but zero seconds give no speed
        // to divide by.
        const ProgressTexts texts = display.tick(input(100, 1000, 0.0F));
        EXPECT_EQ(texts.elapsed, u"Tempo trascorso 0 secondi"_s);
        EXPECT_FALSE(texts.remaining || texts.speed);
    }
}

// The caption's percentage has no cap, unlike the bar.
TEST(ProgressDisplay, CaptionWhileMinimized)
{
    ProgressDisplay display;
    EXPECT_EQ(display.tick(input(440, 1000, 1.0F, true)).caption, u"Velmaro, 44%"_s);
    EXPECT_EQ(display.tick(input(2000, 1000, 1.0F, true)).caption, u"Velmaro, 200%"_s);
}

TEST(ProgressDisplay, NumberTextsAndMin)
{
    // A number without a minus sign gets a blank in front, and its fraction is floored, not
    // rounded.
    EXPECT_EQ(signedPlaceText(12.9), u" 12"_s);
    EXPECT_EQ(signedPlaceText(0.0), u" 0"_s);
    EXPECT_EQ(signedPlaceText(-0.5), u"-1"_s); // floor, then the sign takes the blank's place
    EXPECT_EQ(Min(29, 100), 29);
    EXPECT_EQ(Min(150, 100), 100);
    EXPECT_EQ(Min(-3, 2), 2);       // by magnitude
    EXPECT_EQ(Min(-100, 100), 100); // equal magnitudes give the second
}

TEST(SizeReply, TakesTheNumberAtTheStart)
{
    struct Case
    {
        QString reply;
        std::int32_t size;
    };
    // Blanks vanish before the number is read, so the digits around them join: 213 and 1048576
    // become 2131048576, still below the 32-bit limit of 2147483647. 99999999999 is above it and
    // gives 0, not the limit.
    const Case cases[] = {
        {u"1048576"_s, 1048576},
        {u"  1048576\r\n"_s, 1048576},
        {u"1 048 576"_s, 1048576}, // blanks are ignored everywhere
        {u"213 1048576"_s, 2131048576},
        {u"12abc"_s, 12},
        {u""_s, 0},
        {u"size unknown"_s, 0},
        {u"99999999999"_s, 0}, // beyond 32 bits
        {u"2.5"_s, 2},         // a fraction rounds half to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(sizeFromReply(c.reply), c.size);
    }
}
