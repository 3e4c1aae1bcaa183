#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

namespace velmaro::common {

// One product of the family served by Downloader.
struct ProductRow
{
    std::string_view name;
    bool knownToStarter = false; // Starter installs a waiting new version only for these
    bool recordsUsage = true;    // Downloader updates "Uso.dat" and deletes its temporary file
};

// The fixed table of the products that Downloader serves, with the names derived from a row's
// name P. Names are compared exactly (letter case counts, whole name). Widget-free, never fails.
class ProductTable
{
public:
    static constexpr std::size_t kRowCount = 13;

    // The thirteen rows.
    static const std::array<ProductRow, kRowCount>& rows();
    // The row named exactly `name`, or null.
    static const ProductRow* find(const QString& name);
    // True when `name` is a row.
    static bool contains(const QString& name);
    // True when `name` is one of the eleven rows that Starter knows.
    static bool isKnownToStarter(const QString& name);

    // "/Software/P/P.exe": the executable on the update server.
    static QString serverPath(const QString& product);
    // "SIZE /Software/P/P.exe".
    static QString sizeCommand(const QString& product);
    // "P.exe": the installed executable's name in the program folder.
    static QString installedFileName(const QString& product);
    // "P.exe.bak": the backup's name in the program folder.
    static QString backupFileName(const QString& product);
};

// The command-line text of a companion program: its arguments after the program's own name,
// joined by single blanks, so a folder with blanks that arrives as several arguments comes out
// whole. No arguments give an empty text.
QString commandLineText(const QStringList& argumentsAfterProgram);

// The call of Starter as a product makes it: the program folder, "|" and the product, led by
// "--wait-for-process=ID" with the product's own process id, so Starter replaces the executable
// only once the product has ended (Windows refuses to replace a running program).
QStringList
starterArguments(const QString& programFolder, const QString& product, qint64 callerProcess);

// Starter's arguments taken apart: the process to wait for (0 when the call names none) and the
// command-line text of the rest (as commandLineText gives it).
struct StarterArguments
{
    qint64 callerProcess = 0;
    QString commandText;
};
StarterArguments splitStarterArguments(const QStringList& argumentsAfterProgram);

} // namespace velmaro::common
