/*
 * Makes runnable copies of the test program, whose path is compiled in, and reads the log those
 * copies leave in their folder. The tag changes a copy's size, which comes back in Start::size.
 * starts() must match the tab-separated line the program writes.
 */
#include "tests/support/folders/TestProduct.h"

#include <QDir>
#include <QFile>

namespace velmaro::test_support {

using namespace Qt::StringLiterals;

QByteArray TestProduct::bytes(const QByteArray& versionTag)
{
    QFile program(QString::fromUtf8(VELMARO_TEST_PRODUCT_PATH));
    if (!program.open(QIODevice::ReadOnly)) {
        return {};
    }
    return program.readAll() + '\n' + versionTag;
}

bool TestProduct::writeTo(const QString& file, const QByteArray& versionTag)
{
    const QByteArray program = bytes(versionTag);
    QFile out(file);
    // An empty result is caught before the target is opened, so a missing program doesn't truncate
    // an existing file.
    if (program.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(program) != program.size()) {
        return false;
    }
    // Closing flushes the data; Linux also refuses to run a file that is still open for writing.
    out.close();
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
}

std::vector<TestProduct::Start> TestProduct::starts(const QString& folder)
{
    std::vector<Start> result;
    QFile log(QDir(folder).filePath(u"started.txt"_s));
    if (!log.open(QIODevice::ReadOnly)) {
        return result;
    }
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Skips the empty piece that split() yields after the final line break.
        if (fields.size() < 2) {
            continue;
        }
        Start start{QString::fromUtf8(fields[0]), fields[1].toLongLong(), {}};
        for (qsizetype i = 2; i < fields.size(); ++i) {
            start.arguments.append(QString::fromUtf8(fields[i]));
        }
        result.push_back(start);
    }
    return result;
}

} // namespace velmaro::test_support
