#pragma once

#include "common/Expected.h"
#include "common/Settings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace velmaro::transfer {

// What a GET may take. It ends in 11 when it brings more than `maxBytes` bytes (when not
// negative; error Verification) or is not complete after `deadlineMs` (when above 0; Network).
struct TransferLimits
{
    qint64 maxBytes = -1;
    qint64 deadlineMs = 0;
};

// The FTP transfer component: one request at a time, run by libcurl on a worker thread that the
// component owns, reported as state numbers on the thread of the owner (queued signal).
//
// Commands (execute):
//   "GET <remote> <local>"  fetches a server file into a local file. The local file is written as
//                           the data arrive (its size grows during the transfer) and replaces a
//                           file of the same name once the first byte is in; a failed GET leaves
//                           what arrived so far. The remote path ends at the first blank, the
//                           local path is all the rest, so only the local path may hold blanks.
//                           A GET never trusts the server's SIZE: it takes what the data
//                           connection brings until the server reports the transfer complete,
//                           or until its limits (get with Limits) end it. The bytes are hashed
//                           (SHA-256) as they arrive: after 12, lastSha256 and lastBytes.
//   "SIZE <remote>"         asks the size of a server file; after state 12, getChunk gives it.
// In remote paths "\" becomes "/"; a remote path must begin with "/" or "\". In local paths
// "\" and "/" become the platform's separator.
//
// States (stateChanged): 5 when the request starts being sent, then exactly one of 11 (error) or
// 12 (response complete). After 12 of a GET the local file is complete and closed. A server that
// cannot be reached within the connect time-out, or that sends nothing (no byte, no reply) for the
// stall time-out, ends the request in 11; there is no hang. The component
// is idle again before 11 or 12 is delivered, so a slot may start the next request at once.
//
// The password is asked from the password provider (by default common::readUpdatePassword) on
// the worker thread for every request and is sent only to the host of the address given and only
// over TLS; it is never part of a URL, a reply, an error text or a log. An empty user or an empty
// password gives an anonymous login; so does tls "when-offered" against a server that refuses
// TLS (the request is made again, anonymously, in the clear). FTP has no redirects; passive-mode
// replies that name another address are ignored (the data connection goes to the same host).
class Inet : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRequesting = 5;
    static constexpr int kError = 11;
    static constexpr int kResponseCompleted = 12;

    // Limits that turn a dead or stalled server into state 11 instead of a hang.
    struct Timeouts
    {
        int connectMs = 15000; // TCP connect and TLS handshake
        int stallMs = 30000;   // no byte moving and no server reply for this long
    };

    using Limits = TransferLimits;

    // Called on the worker thread with the user name; returns the password (empty: none).
    using PasswordProvider = std::function<QString(const QString& user)>;

    explicit Inet(QObject* parent = nullptr);
    // Aborts a running request and waits for the worker thread to end; no state is delivered.
    ~Inet() override;
    Inet(const Inet&) = delete;
    Inet& operator=(const Inet&) = delete;

    // Starts `command` against `address` and returns at once. Fails without starting anything:
    // Busy while an earlier request has not delivered 11 or 12 yet; InvalidArgument for an
    // invalid address or an unknown or malformed command.
    common::Expected<void> execute(const common::UpdateServer& address, const QString& command);
    // The same requests with the paths given apart (no splitting at blanks).
    common::Expected<void> get(const common::UpdateServer& address,
                               const QString& remotePath,
                               const QString& localPath,
                               Limits limits = {});
    common::Expected<void> size(const common::UpdateServer& address, const QString& remotePath);

    // True from a successful start until 11 or 12 has been delivered.
    bool isBusy() const { return m_busy; }

    // After 12 of a SIZE: the next at most `maxChars` characters of the reply, which is the size
    // in bytes as decimal digits; later calls go on where the last stopped and an exhausted reply
    // gives an empty text. Empty after any other request.
    QString getChunk(int maxChars);

    // Why the last request ended in 11 (empty detail before any failure). NotFound for a missing
    // server file, WriteFailed for a local file that cannot be written, Network otherwise; the
    // detail names the curl code, never the password.
    common::Error lastError() const { return m_lastError; }
    // The libcurl result code of the last finished request (0 on success).
    int lastCurlCode() const { return m_lastCurlCode; }
    // After 12 of a GET: the SHA-256 (32 raw bytes) and the number of the bytes written to the
    // local file. Empty and 0 after any other ending.
    QByteArray lastSha256() const { return m_lastSha256; }
    qint64 lastBytes() const { return m_lastBytes; }

    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }
    // Replaces the password lookup; an empty function restores the default.
    void setPasswordProvider(PasswordProvider provider);

    // The remote path as sent to the server: "\" turned into "/".
    static QString serverPath(const QString& remotePath);
    // The local path with the platform's separators.
    static QString localFilePath(const QString& localPath);

signals:
    // A state of the running request: 5, then 11 or 12 (see the class comment).
    void stateChanged(int state);

private:
    struct Request;
    struct Result;
    class Worker;

    common::Expected<void> start(const common::UpdateServer& address,
                                 bool isSize,
                                 const QString& remotePath,
                                 const QString& localPath,
                                 Limits limits);
    void deliverStarted();
    void deliverFinished(const Result& result);

    std::unique_ptr<Worker> m_worker;
    Timeouts m_timeouts;
    PasswordProvider m_passwordProvider;
    bool m_busy = false;
    QString m_reply;
    qsizetype m_replyPos = 0;
    common::Error m_lastError;
    int m_lastCurlCode = 0;
    QByteArray m_lastSha256;
    qint64 m_lastBytes = 0;
};

} // namespace velmaro::transfer
