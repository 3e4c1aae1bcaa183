#pragma once

#include "common/Settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace velmaro::test_support {

// A real FTP server for tests: python3-pyftpdlib on 127.0.0.1 at a free port, serving `root`
// read-only to one user with a password (and, unless told otherwise, to anonymous logins). The
// password reaches the server through its standard input, never its command line. The server stops
// with the object.
//
// It can misbehave on request (setBehaviour), for tests of a dead, slow or lying server; the
// change applies from the next connection or command on.
class LocalFtpServer
{
public:
    enum class Tls {
        None,     // plain FTP only
        Offered,  // AUTH TLS allowed, plain FTP too
        Required, // control and data channel must be protected
    };

    struct Options
    {
        QString user = QStringLiteral("velmaro");
        QString password = QStringLiteral("s3gret0 pw");
        Tls tls = Tls::None;
        // Also serve the root read-only to an anonymous login: a client logs in so whenever the
        // server offers no TLS, since the password never travels in the clear.
        bool anonymous = true;
        bool logPasswords = false; // commands() then holds the PASS lines with their argument
    };

    struct Behaviour
    {
        qint64 rateBytesPerSecond = 0; // 0: as fast as it goes
        qint64 dropAfterBytes = -1;    // cut data and control connection after so many bytes
        qint64 stallAfterBytes = -1;   // stop sending after so many bytes, connections left open
        qint64 lieSize = -1;           // SIZE answers this instead of the real size
        bool silent = false;           // accept connections but never greet
        bool closeAfterLogin = false;  // answer a good login, then close the control connection
        // When not empty, the transfer and SIZE misbehaviour touch only this file (relative to
        // the root, "/" separated); every other file is served normally.
        QString onlyPath;
    };

    // Starts the server on `root` (a folder that must exist) and waits until it listens.
    explicit LocalFtpServer(const QString& root);
    LocalFtpServer(const QString& root, Options options);
    ~LocalFtpServer();
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    // False when the server could not be started; error() says why.
    bool isRunning() const;
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString root() const { return m_root; }
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }

    // The address of this server with its user, as the settings would give it (no password).
    common::UpdateServer address(common::TlsMode tls = common::TlsMode::WhenOffered) const;
    // The certificate of the TLS modes (PEM), to be trusted by the client; empty without TLS.
    QString certificateFile() const;

    // Writes a file of the served tree (`name` relative to the root, "/" separated, missing
    // folders made); false on failure.
    bool put(const QString& name, const QByteArray& bytes) const;
    // The bytes of a served file; empty when it cannot be read.
    QByteArray read(const QString& name) const;
    bool remove(const QString& name) const;

    void setBehaviour(const Behaviour& behaviour);

    // Every command received so far (the password left out unless logPasswords), oldest first,
    // e.g. "RETR x.txt".
    QStringList commands() const;
    // The paths of the RETR commands received so far, as sent.
    QStringList retrieved() const;

    // Kills the server at once, cutting any transfer in progress.
    void kill();

private:
    Options m_options;
    QString m_root;
    QTemporaryDir m_control;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace velmaro::test_support
