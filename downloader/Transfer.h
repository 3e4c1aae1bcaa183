#pragma once

#include "common/Expected.h"

#include <QObject>
#include <QString>

namespace velmaro::downloader {

// One transfer control of Downloader as its window uses it: a command ("SIZE <remote>" or
// "GET <remote> <local>") against the update server, answered by stateChanged with 5 (request
// sent), then 11 (failed) or 12 (complete). Lets the window run on a scripted stand-in in tests.
class Transfer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts `command` and returns at once; an error when it could not be started.
    virtual common::Expected<void> execute(const QString& command) = 0;
    // After 12 of a SIZE: the next at most `maxChars` characters of the reply.
    virtual QString getChunk(int maxChars) = 0;

signals:
    void stateChanged(int state);
};

} // namespace velmaro::downloader
