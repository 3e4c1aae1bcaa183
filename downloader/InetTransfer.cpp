#include "downloader/InetTransfer.h"

#include "common/Settings.h"
#include "transfer/Inet.h"

namespace velmaro::downloader {

InetTransfer::InetTransfer(const common::UpdateServer& server, QObject* parent)
    : Transfer(parent)
    , m_server(std::make_unique<common::UpdateServer>(server))
    , m_inet(std::make_unique<transfer::Inet>())
{
    connect(m_inet.get(), &transfer::Inet::stateChanged, this, &Transfer::stateChanged);
}

InetTransfer::~InetTransfer() = default;

common::Expected<void> InetTransfer::execute(const QString& command)
{
    return m_inet->execute(*m_server, command);
}

common::Expected<void>
InetTransfer::get(const QString& remote, const QString& local, DownloadLimits limits)
{
    return m_inet->get(*m_server, remote, local, {limits.maxBytes, limits.deadlineMs});
}

QByteArray InetTransfer::lastSha256() const
{
    return m_inet->lastSha256();
}

qint64 InetTransfer::lastBytes() const
{
    return m_inet->lastBytes();
}

QString InetTransfer::getChunk(int maxChars)
{
    return m_inet->getChunk(maxChars);
}

} // namespace velmaro::downloader
