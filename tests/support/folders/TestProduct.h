#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmaro::test_support {

// The small program that stands in for a product of the family in end-to-end tests. Started, it
// appends a line to "started.txt" beside its own executable and ends. Copies that differ only in
// a tag appended to the program (still runnable) tell versions apart by their size.
class TestProduct
{
public:
    struct Start
    {
        QString fileName; // the executable's file name, e.g. "Velmaro.exe"
        qint64 size = 0;  // its size in bytes when it ran
        QStringList arguments;
    };

    // The program's bytes followed by "\n" and `versionTag`; empty when the program is missing.
    static QByteArray bytes(const QByteArray& versionTag);
    // Writes bytes(versionTag) as `file`, executable; false on failure.
    static bool writeTo(const QString& file, const QByteArray& versionTag);
    // Every start recorded in "started.txt" of `folder`, oldest first.
    static std::vector<Start> starts(const QString& folder);
};

} // namespace velmaro::test_support
