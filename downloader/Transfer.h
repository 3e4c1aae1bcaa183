#pragma once

#include "common/Expected.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace velmaro::downloader {

// What one download may take: it fails (11) past `maxBytes` bytes or after `deadlineMs`.
struct DownloadLimits
{
    qint64 maxBytes = -1;  // negative: no cap
    qint64 deadlineMs = 0; // 0: no deadline
};

// One transfer control of Downloader as its window uses it: a command ("SIZE <remote>" or
// "GET <remote> <local>") or a capped download against the update server, answered by
// stateChanged with 5 (request sent), then 11 (failed) or 12 (complete). Lets the window run on a
// scripted stand-in in tests.
class Transfer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts `command` and returns at once; an error when it could not be started.
    virtual common::Expected<void> execute(const QString& command) = 0;
    // Starts a download of `remote` into `local` within `limits`; an error when it could not be
    // started.
    virtual common::Expected<void>
    get(const QString& remote, const QString& local, DownloadLimits limits) = 0;
    // After 12 of a SIZE: the next at most `maxChars` characters of the reply.
    virtual QString getChunk(int maxChars) = 0;
    // After 12 of a download: the SHA-256 (32 raw bytes) and the count of the bytes written.
    virtual QByteArray lastSha256() const = 0;
    virtual qint64 lastBytes() const = 0;

signals:
    void stateChanged(int state);
};

} // namespace velmaro::downloader
