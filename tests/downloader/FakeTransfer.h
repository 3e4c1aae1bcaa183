#pragma once

#include "downloader/Transfer.h"

#include <QStringList>

namespace velmaro::test_support {

// A transfer control that records the commands it gets and reports the states a test makes it
// report; nothing goes over the network.
class FakeTransfer final : public downloader::Transfer
{
public:
    common::Expected<void> execute(const QString& command) override
    {
        commands.append(command);
        return {};
    }
    QString getChunk(int maxChars) override
    {
        const QString chunk = reply.left(maxChars);
        reply.remove(0, chunk.size());
        return chunk;
    }
    void report(int state) { emit stateChanged(state); }

    QStringList commands;
    QString reply;
};

} // namespace velmaro::test_support
