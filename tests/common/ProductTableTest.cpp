#include "common/ProductTable.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::common::ProductTable;

TEST(ProductTable, HoldsThirteenRowsElevenKnownToStarter)
{
    int known = 0;
    for (const auto& row : ProductTable::rows()) {
        known += row.knownToStarter ? 1 : 0;
    }
    EXPECT_EQ(ProductTable::rows().size(), 13U);
    EXPECT_EQ(known, 11);

    struct Case
    {
        QString name;
        bool row;
        bool starter;
        bool usage;
    };
    const Case cases[] = {
        {u"Velmaro"_s, true, true, true},
        {u"K7w-Ravel"_s, true, true, true},
        {u"Yox"_s, true, true, true},
        // Downloader serves these two, Starter does not
        {u"Quendal"_s, true, false, true},
        {u"Neskarot"_s, true, false, false},
        // exact, case-sensitive, whole-name comparison
        {u"velmaro"_s, false, false, false},
        {u"Velmaro "_s, false, false, false},
        {u"K7w"_s, true, true, true},
        {u"K7"_s, false, false, false},
        {u""_s, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ProductTable::contains(c.name), c.row);
        EXPECT_EQ(ProductTable::isKnownToStarter(c.name), c.starter);
        if (const auto* row = ProductTable::find(c.name)) {
            EXPECT_EQ(row->recordsUsage, c.usage);
        }
    }
}

TEST(ProductTable, DerivesEveryNameFromTheRow)
{
    const QString p = u"Velmaro"_s;
    EXPECT_EQ(ProductTable::serverPath(p), u"/Software/Velmaro/Velmaro.exe"_s);
    EXPECT_EQ(ProductTable::sizeCommand(p), u"SIZE /Software/Velmaro/Velmaro.exe"_s);
    EXPECT_EQ(ProductTable::installedFileName(p), u"Velmaro.exe"_s);
    EXPECT_EQ(ProductTable::backupFileName(p), u"Velmaro.exe.bak"_s);
    EXPECT_EQ(ProductTable::serverPath(u"K7w-Ravel"_s), u"/Software/K7w-Ravel/K7w-Ravel.exe"_s);
}
