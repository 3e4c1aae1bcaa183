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

QString InetTransfer::getChunk(int maxChars)
{
    return m_inet->getChunk(maxChars);
}

} // namespace velmaro::downloader
