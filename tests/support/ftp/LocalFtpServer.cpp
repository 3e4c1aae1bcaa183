/*
 * Runs an FTP server for tests as a child Python process. The constructor passes the configuration
 * as one JSON line on standard input and waits for a "PORT n" line on standard output. After that
 * the two sides talk through files in the control folder: setBehaviour() writes behaviour.json,
 * and commands() reads commands.log. put(), read() and remove() work on the served folder directly
 * on disk, without FTP, so they leave no trace in the commands.
 */
#include "tests/support/ftp/LocalFtpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>

namespace velmaro::test_support {

using namespace Qt::StringLiterals;

namespace {

// Debian's interpreter, which has pyftpdlib; a python3 earlier on PATH may not.
QString pythonProgram()
{
    const QString debian = u"/usr/bin/python3"_s;
    return QFileInfo::exists(debian) ? debian : u"python3"_s;
}

QString tlsText(LocalFtpServer::Tls tls)
{
    switch (tls) {
    case LocalFtpServer::Tls::Offered:
        return u"offered"_s;
    case LocalFtpServer::Tls::Required:
        return u"required"_s;
    // None leaves the switch for the shared return below, which also gives every path a value.
    case LocalFtpServer::Tls::None:
        break;
    }
    return u"none"_s;
}

} // namespace

LocalFtpServer::LocalFtpServer(const QString& root)
    : LocalFtpServer(root, Options())
{}

// Blocks until the server has reported its port or the start has failed. A failure doesn't throw:
// the reason is left in m_error, and isRunning() tells whether the server can be used.
LocalFtpServer::LocalFtpServer(const QString& root, Options options)
    : m_options(std::move(options))
    , m_root(QDir(root).absolutePath())
    , m_process(std::make_unique<QProcess>())
{
    if (!m_control.isValid() || !QFileInfo(m_root).isDir()) {
        m_error = u"no control folder or no root folder"_s;
        return;
    }
    // Keeps error output out of the stream that is searched for the port line, and lets it be read
    // separately for m_error.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(pythonProgram(), {QString::fromUtf8(VELMARO_FTP_SERVER_SCRIPT)});
    if (!m_process->waitForStarted(10000)) {
        m_error = u"python3 could not be started"_s;
        return;
    }
    const QJsonObject config{
        {u"root"_s, m_root},
        {u"control"_s, m_control.path()},
        {u"user"_s, m_options.user},
        {u"password"_s, m_options.password},
        {u"tls"_s, tlsText(m_options.tls)},
        {u"anonymous"_s, m_options.anonymous},
        {u"log_passwords"_s, m_options.logPasswords},
    };
    // Compact JSON has no line breaks, so the configuration is exactly one line. Sent this way,
    // the password doesn't appear among the process arguments.
    m_process->write(QJsonDocument(config).toJson(QJsonDocument::Compact) + '\n');
    // Sends what is still buffered and then signals the end of input to the script.
    m_process->closeWriteChannel();

    QByteArray output;
    // One limit of 20 seconds for the whole wait; each pass gets just the time that remains. The
    // loop is needed because the line may arrive in pieces.
    const QDeadlineTimer deadline(20000);
    while (!output.contains('\n') && !deadline.hasExpired()) {
        // False means the time ran out or the process ended, so waiting on would bring nothing.
        if (!m_process->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        output += m_process->readAllStandardOutput();
    }
    // Without a line break indexOf gives -1 and left() an empty array, so a half-received port
    // number is never used. "PORT 2121" gives 2121, and a text that isn't a number gives 0, which
    // is handled as a failed start below.
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (line.startsWith("PORT ")) {
        m_port = line.mid(5).toInt();
    }
    if (m_port <= 0) {
        m_error = u"the server did not start: "_s + QString::fromUtf8(line)
                  + QString::fromUtf8(m_process->readAllStandardError());
        kill();
    }
}

LocalFtpServer::~LocalFtpServer()
{
    // Runs before the members are destroyed, so the process has been told to stop while its
    // control folder still exists.
    kill();
}

bool LocalFtpServer::isRunning() const
{
    // The port alone isn't enough, since the process may have ended after reporting it.
    return m_port > 0 && m_process->state() == QProcess::Running;
}

// `tls` is the client's mode and is independent of what the server was started with. The result
// carries the user but no password, which the caller has to supply separately.
common::UpdateServer LocalFtpServer::address(common::TlsMode tls) const
{
    common::UpdateServer server;
    server.scheme = u"ftp"_s;
    server.host = u"127.0.0.1"_s;
    server.port = m_port;
    server.user = m_options.user;
    server.tls = tls;
    server.caFile = certificateFile();
    return server;
}

QString LocalFtpServer::certificateFile() const
{
    if (m_options.tls == Tls::None) {
        // Without TLS the path is empty, and so is caFile in address().
        return {};
    }
    return QDir(m_control.path()).filePath(u"cert.pem"_s);
}

bool LocalFtpServer::put(const QString& name, const QByteArray& bytes) const
{
    const QString file = QDir(m_root).filePath(name);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return false;
    }
    QFile out(file);
    // Truncates in place, so a client reading at the same moment can see a partly written file.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

QByteArray LocalFtpServer::read(const QString& name) const
{
    QFile in(QDir(m_root).filePath(name));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return in.readAll();
}

bool LocalFtpServer::remove(const QString& name) const
{
    return QFile::remove(QDir(m_root).filePath(name));
}

void LocalFtpServer::setBehaviour(const Behaviour& behaviour)
{
    // Every field is written each time, so a call replaces the earlier behaviour as a whole;
    // nothing is merged.
    const QJsonObject json{
        {u"rate_bytes_per_second"_s, behaviour.rateBytesPerSecond},
        {u"drop_after_bytes"_s, behaviour.dropAfterBytes},
        {u"stall_after_bytes"_s, behaviour.stallAfterBytes},
        {u"lie_size"_s, behaviour.lieSize},
        {u"silent"_s, behaviour.silent},
        {u"only_path"_s, behaviour.onlyPath},
        {u"close_after_login"_s, behaviour.closeAfterLogin},
    };
    // Written whole and renamed into place, so the server never reads half a file.
    QSaveFile out(QDir(m_control.path()).filePath(u"behaviour.json"_s));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
        // Until the commit the previous file stays in place, and it also stays when writing fails.
        out.commit();
    }
}

QStringList LocalFtpServer::commands() const
{
    // The log is read afresh on each call and holds everything since it was begun, so compare
    // counts before and after a step to see what that step sent. No log yet gives an empty list.
    QFile in(QDir(m_control.path()).filePath(u"commands.log"_s));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

QStringList LocalFtpServer::retrieved() const
{
    QStringList paths;
    for (const QString& line : commands()) {
        if (line.startsWith(u"RETR "_s, Qt::CaseInsensitive)) {
            // Drops the five characters of "RETR ", so "RETR /a/b.zip" gives "/a/b.zip". Repeated
            // requests stay in the list, in the order of the log.
            paths.append(line.mid(5));
        }
    }
    return paths;
}

void LocalFtpServer::kill()
{
    // Makes a second call harmless, such as the destructor's after a failed start.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // kill() merely sends the request; waiting up to 10 seconds lets the process end before
        // its QProcess object goes.
        m_process->waitForFinished(10000);
    }
}

} // namespace velmaro::test_support
