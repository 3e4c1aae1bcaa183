#include "common/ProductTable.h"

#include <QDir>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<ProductRow, ProductTable::kRowCount> kRows = {{
    {"Kimu", true, true},
    {"Brelo", true, true},
    {"Quendal", false, true},
    {"Vemo", true, true},
    {"Neskarot", false, false},
    {"Jolvin", true, true},
    {"Fandeko", true, true},
    {"Lirbane", true, true},
    {"Velmaro", true, true},
    {"K7w", true, true},
    {"K7w-Ravel", true, true},
    {"K8w", true, true},
    {"Yox", true, true},
}};

} // namespace

const std::array<ProductRow, ProductTable::kRowCount>& ProductTable::rows()
{
    return kRows;
}

const ProductRow* ProductTable::find(const QString& name)
{
    for (const ProductRow& row : kRows) {
        if (name == QLatin1StringView(row.name.data(), static_cast<qsizetype>(row.name.size()))) {
            return &row;
        }
    }
    return nullptr;
}

bool ProductTable::contains(const QString& name)
{
    return find(name) != nullptr;
}

bool ProductTable::isKnownToStarter(const QString& name)
{
    const ProductRow* row = find(name);
    return row != nullptr && row->knownToStarter;
}

QString ProductTable::serverPath(const QString& product)
{
    return u"/Software/"_s + product + u"/"_s + product + u".exe"_s;
}

QString ProductTable::sizeCommand(const QString& product)
{
    return u"SIZE "_s + serverPath(product);
}

QString ProductTable::installedFileName(const QString& product)
{
    return product + u".exe"_s;
}

QString ProductTable::backupFileName(const QString& product)
{
    return product + u".exe.bak"_s;
}

QString commandLineText(const QStringList& argumentsAfterProgram)
{
    return argumentsAfterProgram.join(u' ');
}

namespace {

constexpr QStringView kWaitForProcessOption = u"--wait-for-process=";

} // namespace

QStringList
starterArguments(const QString& programFolder, const QString& product, qint64 callerProcess)
{
    return {kWaitForProcessOption.toString() + QString::number(callerProcess),
            QDir::toNativeSeparators(programFolder) + u'|' + product};
}

StarterArguments splitStarterArguments(const QStringList& argumentsAfterProgram)
{
    StarterArguments split;
    QStringList rest = argumentsAfterProgram;
    if (!rest.isEmpty() && rest.front().startsWith(kWaitForProcessOption)) {
        bool isNumber = false;
        const qint64 id = rest.front().mid(kWaitForProcessOption.size()).toLongLong(&isNumber);
        split.callerProcess = isNumber && id > 0 ? id : 0;
        rest.removeFirst();
    }
    split.commandText = commandLineText(rest);
    return split;
}

} // namespace velmaro::common
