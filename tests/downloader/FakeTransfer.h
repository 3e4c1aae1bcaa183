#pragma once

#include "common/Signature.h"
#include "downloader/Transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace velmaro::test_support {

// A transfer control that records the commands it gets and reports the states a test makes it
// report; nothing goes over the network. A download is whatever the test wrote to its local file
// before reporting 12.
class FakeTransfer final : public downloader::Transfer
{
public:
    common::Expected<void> execute(const QString& command) override
    {
        commands.append(command);
        return {};
    }
    common::Expected<void>
    get(const QString& remote, const QString& local, downloader::DownloadLimits limits) override
    {
        commands.append(QStringLiteral("GET ") + remote + QLatin1Char(' ') + local);
        lastLocal = local;
        lastLimits = limits;
        return {};
    }
    QString getChunk(int maxChars) override
    {
        const QString chunk = reply.left(maxChars);
        reply.remove(0, chunk.size());
        return chunk;
    }
    QByteArray lastSha256() const override
    {
        QFile in(lastLocal);
        common::Sha256 hash;
        hash.add(in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
        return hash.finish();
    }
    qint64 lastBytes() const override { return QFileInfo(lastLocal).size(); }
    void report(int state) { emit stateChanged(state); }
    // Writes `bytes` as the last download's file and reports it complete.
    bool complete(const QByteArray& bytes)
    {
        QFile out(lastLocal);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(bytes) != bytes.size()) {
            return false;
        }
        out.close();
        report(5);
        report(12);
        return true;
    }

    QStringList commands;
    QString reply;
    QString lastLocal;
    downloader::DownloadLimits lastLimits;
};

} // namespace velmaro::test_support
