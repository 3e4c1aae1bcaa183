#pragma once

#include "downloader/Transfer.h"

#include <memory>

namespace velmaro::common {
struct UpdateServer;
}
namespace velmaro::transfer {
class Inet;
}

namespace velmaro::downloader {

// The real transfer: the FTP transfer component against one update server.
class InetTransfer final : public Transfer
{
    Q_OBJECT

public:
    explicit InetTransfer(const common::UpdateServer& server, QObject* parent = nullptr);
    ~InetTransfer() override;

    common::Expected<void> execute(const QString& command) override;
    common::Expected<void>
    get(const QString& remote, const QString& local, DownloadLimits limits) override;
    QString getChunk(int maxChars) override;
    QByteArray lastSha256() const override;
    qint64 lastBytes() const override;

    // The component itself, for time-outs and the password lookup.
    transfer::Inet& inet() { return *m_inet; }

private:
    std::unique_ptr<common::UpdateServer> m_server;
    std::unique_ptr<transfer::Inet> m_inet;
};

} // namespace velmaro::downloader
