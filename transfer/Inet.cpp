/*
 * Runs FTP downloads and size queries one at a time on a worker thread with libcurl and reports
 * their progress through the stateChanged signal. The public calls end in start, which checks the
 * input, packs everything the transfer needs into a Request and hands it to the worker. The worker
 * posts its Result back as a queued call, so deliverFinished updates the members in the owner's
 * thread, which therefore needs a running event loop. m_busy is set in start and cleared in
 * deliverFinished, which keeps the worker's single request slot from being overwritten.
 */
#include "transfer/Inet.h"

#include "common/Signature.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

namespace velmaro::transfer {

using namespace Qt::StringLiterals;

namespace {

void initCurlOnce()
{
    // curl_global_init has to come before the first easy handle, and several Inet objects may
    // start workers at the same time; call_once lets one of them do it while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whole seconds for curl's second-based limits, never 0 (0 would mean "no limit").
long secondsAtLeastOne(int ms)
{
    // Rounds up: 1500 ms gives 2499 / 1000 = 2 s, while 0 ms gives 999 / 1000 = 0 and is lifted to
    // 1.
    return std::max(1L, static_cast<long>((ms + 999) / 1000));
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// The local file of a GET, opened when the first byte arrives so that a request that fails
// before any data leaves an older file of that name alone.
struct Sink
{
    QString path;
    std::FILE* file = nullptr;
    // Stays set once opening, writing or closing has failed, so a later close() cannot report
    // success.
    bool failed = false;
    // Negative means no cap; a cap of 0 refuses the first byte.
    qint64 maxBytes = -1;
    qint64 written = 0;
    // Kept apart from failed because curl ends both cases with the same CURLE_WRITE_ERROR;
    // performOnce needs it to choose the error kind.
    bool overCap = false;
    common::Sha256 hash;

    bool open()
    {
#ifdef Q_OS_WIN
        // The wide form, so a folder name outside the ANSI code page still works.
        file = _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"wb");
#else
        file = std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
        if (file == nullptr) {
            failed = true;
            return false;
        }
        // Each chunk goes straight to the file, so its length grows as the data arrive.
        std::setvbuf(file, nullptr, _IONBF, 0);
        return true;
    }
    bool close()
    {
        // With no file open this only repeats the verdict so far, which makes a second call
        // harmless.
        if (file == nullptr) {
            return !failed;
        }
        const bool ok = std::fclose(file) == 0;
        file = nullptr;
        failed = failed || !ok;
        return !failed;
    }
};

// Must return the full byte count to go on; less makes curl end the transfer. The cap is tested on
// the total including this chunk: with a cap of 100 and 90 written, 10 more bytes pass, but 11 are
// refused as a whole. When the very first chunk is too big, the file is never opened and an older
// one survives.
std::size_t writeToSink(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // More than the cap is refused before it reaches the disk: endless data fills nothing.
    if (sink->maxBytes >= 0 && sink->written + static_cast<qint64>(bytes) > sink->maxBytes) {
        sink->overCap = true;
        return 0; // curl ends the request with CURLE_WRITE_ERROR
    }
    if (sink->file == nullptr && !sink->open()) {
        return 0;
    }
    if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
        sink->failed = true;
        return 0;
    }
    // Hashed only after a complete write, so the digest and the count describe the bytes that
    // reached the file.
    sink->hash.add(QByteArrayView(data, static_cast<qsizetype>(bytes)));
    sink->written += static_cast<qint64>(bytes);
    return bytes;
}

std::size_t discard(char* /*data*/, std::size_t size, std::size_t count, void* /*user*/)
{
    return size * count;
}

// curl calls this regularly during a transfer, and a nonzero return makes it give up. The flag is
// atomic because stop() sets it from another thread without the worker's mutex.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

long curlTlsMode(common::TlsMode mode)
{
    switch (mode) {
    case common::TlsMode::Required:
        return CURLUSESSL_ALL;
    case common::TlsMode::Off:
        return CURLUSESSL_NONE;
    case common::TlsMode::WhenOffered:
        break;
    }
    return CURLUSESSL_TRY;
}

// Login failures, timeouts and aborts all end up as Network. performOnce overrides the outcome
// when the sink knows better.
common::ErrorCode errorCodeOf(CURLcode code)
{
    switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return common::ErrorCode::NotFound;
    case CURLE_WRITE_ERROR:
        return common::ErrorCode::WriteFailed;
    default:
        return common::ErrorCode::Network;
    }
}

} // namespace

// A self-contained copy of all inputs, so the worker reads none of the owner's members, which may
// change meanwhile. The password provider in it is called on the worker thread and must be able to
// run there.
struct Inet::Request
{
    QByteArray url; // no user, no password
    QString user;
    bool isSize = false;
    QString localPath;
    common::TlsMode tls = common::TlsMode::WhenOffered;
    QByteArray caFile;
    Timeouts timeouts;
    Limits limits;
    PasswordProvider passwordProvider;
};

// Describes the last attempt made. reply is filled by a successful SIZE only, sha256 and bytes by
// a successful GET only; error has meaning when succeeded is false.
struct Inet::Result
{
    int curlCode = 0;
    bool succeeded = false;
    common::Error error;
    QString reply;
    QByteArray sha256;
    qint64 bytes = 0;
};

// The worker thread: waits for one request at a time and runs it with libcurl.
class Inet::Worker : public QThread
{
public:
    explicit Worker(Inet* owner)
        : m_owner(owner)
    {}

    // Stopping again after ~Inet has done so is harmless: wait() returns at once for a finished
    // thread.
    ~Worker() override { stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // There is one slot and no queue: a request not yet picked up would be replaced, so the caller
    // must wait for the previous result.
    void submit(Request request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_request = std::move(request);
        }
        m_wake.notify_one();
    }

    // Aborts the running request and ends the thread; nothing more is posted to the owner.
    void stop()
    {
        {
            // Set under the mutex, so the change cannot slip in between the worker's test of the
            // condition and its going to sleep, which would lose the wake-up.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        // m_stopping ends an idle worker, m_abort a running transfer; both are needed because the
        // worker does not look at m_stopping while curl is busy.
        m_abort = true;
        m_wake.notify_one();
        wait();
    }

protected:
    void run() override
    {
        initCurlOnce();
        for (;;) {
            std::optional<Request> request;
            {
                std::unique_lock lock(m_mutex);
                // The predicate covers spurious wake-ups and a request submitted before the thread
                // got this far.
                m_wake.wait(lock, [this] { return m_stopping || m_request.has_value(); });
                if (m_stopping) {
                    return;
                }
                request = std::move(m_request);
                // Moving from an optional leaves it engaged with a moved-from value; without the
                // reset the next round would run an empty request.
                m_request.reset();
            }
            Inet* owner = m_owner;
            // Queued with the owner as context, the call runs in the owner's thread and is dropped
            // if the owner is destroyed first. It is posted once per request, even when perform
            // makes two attempts.
            QMetaObject::invokeMethod(
                owner, [owner] { owner->deliverStarted(); }, Qt::QueuedConnection);
            Result result = perform(*request);
            if (m_abort) {
                return;
            }
            QMetaObject::invokeMethod(
                owner, [owner, result = std::move(result)] { owner->deliverFinished(result); },
                Qt::QueuedConnection);
        }
    }

private:
    // Runs the request; with a password and tls "when-offered", first with TLS required, and
    // when the server refuses TLS once more anonymously, so the password never goes in clear.
    Result perform(const Request& request)
    {
        // Fetched here, with the mutex released, so a slow keychain blocks neither the owner's
        // thread nor stop()'s locking. An empty password means an anonymous login.
        QByteArray password;
        if (!request.user.isEmpty() && request.passwordProvider) {
            password = request.passwordProvider(request.user).toUtf8();
        }
        const bool clearText = request.tls == common::TlsMode::Off;
        if (password.isEmpty() || (clearText && request.url.startsWith("ftp:"))) {
            // Without TLS no password is sent at all: the login is anonymous.
            password.fill('\0');
            return performOnce(request, request.tls, QByteArray());
        }
        // One attempt is enough here: either TLS is already required, or the address is ftps,
        // where the connection is encrypted from the start whatever the mode says.
        if (request.tls != common::TlsMode::WhenOffered || !request.url.startsWith("ftp:")) {
            Result result = performOnce(request, request.tls, password);
            password.fill('\0');
            return result;
        }
        Result result = performOnce(request, common::TlsMode::Required, password);
        password.fill('\0');
        // Only the refusal of TLS leads to the second attempt. A wrong password or a rejected
        // certificate has another code and is reported as it is.
        if (result.curlCode == CURLE_USE_SSL_FAILED && !m_abort) {
            result = performOnce(request, common::TlsMode::WhenOffered, QByteArray());
        }
        return result;
    }

    // Each call uses its own curl handle and its own Sink, so a second attempt starts with an
    // empty hash, a zero count and the full deadline.
    Result performOnce(const Request& request, common::TlsMode tls, const QByteArray& password)
    {
        Result result;
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            result.curlCode = CURLE_FAILED_INIT;
            result.error = common::makeError(common::ErrorCode::Network, "curl could not start");
            return result;
        }
        Sink sink;
        sink.path = request.localPath;
        sink.maxBytes = request.limits.maxBytes;

        curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
        // curl must not use signals for its timeouts in a program with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Keeps credentials from a .netrc file out, so the provider remains the only source of a
        // password.
        curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(curl, CURLOPT_USE_SSL, curlTlsMode(tls));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        if (!request.caFile.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.constData());
        }
        // A passive reply may name another address; the data connection still goes to our host.
        curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        // The whole path goes into the SIZE or RETR command, with no change of directory
        // beforehand.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.timeouts.connectMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         secondsAtLeastOne(request.timeouts.stallMs));
        // Together with the next option: a transfer slower than 1 byte per second for the stall
        // time is ended as timed out.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, secondsAtLeastOne(request.timeouts.stallMs));
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
        if (request.limits.deadlineMs > 0) {
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(request.limits.deadlineMs));
        }
        // A GET takes what the data connection brings up to the server's completion reply; a
        // SIZE reply that lies must not cut it short and have a truncated file count as complete.
        curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, request.isSize ? 0L : 1L);
        // Progress reporting is off by default, and then checkAbort would not be called and stop()
        // would have to wait for the transfer to end.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkAbort);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);

        QByteArray user;
        // Without a password the login is anonymous (curl's default), never the user with none.
        if (!password.isEmpty()) {
            user = request.user.toUtf8();
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }

        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &discard);
        if (request.isSize) {
            // No data connection is made for the content; curl asks for the size, which is read
            // below as the content length.
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
        } else {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToSink);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        }

        const CURLcode code = curl_easy_perform(curl);
        result.curlCode = code;
        if (code == CURLE_OK && request.isSize) {
            // curl reports -1 when the length is unknown, so a successful request can still lack
            // an answer. A length of 0 is valid and gives the reply "0".
            curl_off_t length = -1;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0) {
                result.succeeded = true;
                result.reply = QString::number(static_cast<qint64>(length));
            } else {
                result.error =
                    common::makeError(common::ErrorCode::Network, "the server gave no size");
            }
        } else if (code == CURLE_OK) {
            // An empty server file still gives an (empty) local file.
            if (sink.file == nullptr && !sink.failed) {
                sink.open();
            }
            // Closing is part of the result: a file whose fclose fails does not count as
            // downloaded.
            result.succeeded = sink.close();
            if (!result.succeeded) {
                result.error = common::makeError(common::ErrorCode::WriteFailed,
                                                 "cannot write the local file");
            } else {
                result.sha256 = sink.hash.finish();
                result.bytes = sink.written;
            }
        } else {
            // Whatever had arrived stays on disk under the local name; the caller must not take
            // the file's existence as success.
            sink.close();
            common::ErrorCode kind =
                sink.failed ? common::ErrorCode::WriteFailed : errorCodeOf(code);
            // A refused chunk has already been mapped to WriteFailed through curl's code. The cap
            // takes precedence, since the disk was not at fault.
            if (sink.overCap) {
                kind = common::ErrorCode::Verification;
            }
            result.error = common::makeError(
                kind, (sink.overCap ? std::string("more bytes than allowed; ") : std::string())
                          + "curl " + std::to_string(code) + ": " + curl_easy_strerror(code));
        }
        curl_easy_cleanup(curl);
        return result;
    }

    Inet* m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // This and m_stopping are read and written only under m_mutex.
    std::optional<Request> m_request;
    bool m_stopping = false;
    std::atomic<bool> m_abort = false;
};

Inet::Inet(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>(this))
{
    m_worker->start();
}

Inet::~Inet()
{
    // Must finish before the members go: the worker posts to this object and uses its own flags
    // until its thread has ended. The wait lasts until curl notices the abort.
    m_worker->stop();
}

void Inet::setPasswordProvider(PasswordProvider provider)
{
    // Takes effect with the next request; one already handed over keeps the provider it was given.
    m_passwordProvider = std::move(provider);
}

// Splits at the first blank, so in "get /a/b.txt C:\My Files\b.txt" the remote path is "/a/b.txt"
// and the rest, blanks included, is the local path. A remote path with blanks therefore needs
// get() itself. SIZE takes everything after the verb as its path.
common::Expected<void> Inet::execute(const common::UpdateServer& address, const QString& command)
{
    const QString text = command.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank <= 0) {
        return common::makeError(common::ErrorCode::InvalidArgument, "malformed command");
    }
    const QString verb = text.left(blank).toUpper();
    const QString rest = text.mid(blank + 1).trimmed();
    if (verb == u"SIZE"_s) {
        return size(address, rest);
    }
    if (verb == u"GET"_s) {
        const qsizetype split = rest.indexOf(u' ');
        if (split <= 0) {
            return common::makeError(common::ErrorCode::InvalidArgument, "GET needs two paths");
        }
        return get(address, rest.left(split), rest.mid(split + 1).trimmed());
    }
    return common::makeError(common::ErrorCode::InvalidArgument, "unknown command");
}

common::Expected<void> Inet::get(const common::UpdateServer& address,
                                 const QString& remotePath,
                                 const QString& localPath,
                                 Limits limits)
{
    return start(address, false, remotePath, localPath, limits);
}

common::Expected<void> Inet::size(const common::UpdateServer& address, const QString& remotePath)
{
    return start(address, true, remotePath, QString(), Limits());
}

// Hands the reply out piecewise: "12345" read with maxChars 2 gives "12", "34", "5" and then empty
// strings. A new accepted request discards what was not read.
QString Inet::getChunk(int maxChars)
{
    if (maxChars <= 0 || m_replyPos >= m_reply.size()) {
        return {};
    }
    QString chunk = m_reply.mid(m_replyPos, maxChars);
    m_replyPos += chunk.size();
    return chunk;
}

QString Inet::serverPath(const QString& remotePath)
{
    QString path = remotePath;
    path.replace(u'\\', u'/');
    return path;
}

QString Inet::localFilePath(const QString& localPath)
{
    QString path = localPath;
    path.replace(u'\\', u'/');
    return QDir::toNativeSeparators(path);
}

common::Expected<void> Inet::start(const common::UpdateServer& address,
                                   bool isSize,
                                   const QString& remotePath,
                                   const QString& localPath,
                                   Limits limits)
{
    // m_busy has no lock, so requests must be made from the thread this object lives in, where
    // deliverFinished clears it.
    if (m_busy) {
        return common::makeError(common::ErrorCode::Busy, "a request is still running");
    }
    if (!address.isValid()) {
        return common::makeError(common::ErrorCode::InvalidArgument, "invalid server address");
    }
    const QString remote = serverPath(remotePath);
    // Control characters would let a name smuggle extra FTP commands.
    if (!remote.startsWith(u'/') || remote.size() < 2 || remote.endsWith(u'/')
        || hasControlCharacter(remote)) {
        return common::makeError(common::ErrorCode::InvalidArgument, "invalid remote path");
    }
    if (!isSize && (localPath.isEmpty() || hasControlCharacter(localPath))) {
        return common::makeError(common::ErrorCode::InvalidArgument, "invalid local path");
    }

    QUrl url;
    url.setScheme(address.scheme);
    url.setHost(address.host);
    url.setPort(address.port);
    // Decoded mode takes a percent sign literally: a file named "a%20b" is asked for under that
    // very name, not as "a b".
    url.setPath(remote, QUrl::DecodedMode);
    if (!url.isValid()) {
        return common::makeError(common::ErrorCode::InvalidArgument, "invalid server address");
    }

    // No member has been touched up to here, so a refused call leaves the previous reply, hash and
    // byte count readable.
    Request request;
    // curl reads ";type=" in an FTP path as a transfer mode (a listing for "d"); escaped, a
    // semicolon stays part of the name.
    request.url = url.adjusted(QUrl::RemovePath).toEncoded()
                  + url.path(QUrl::FullyEncoded).toLatin1().replace(';', "%3B");
    request.user = address.user;
    request.isSize = isSize;
    request.localPath = isSize ? QString() : localFilePath(localPath);
    request.tls = address.tls;
    // curl takes the file name as UTF-8 (the ANSI code page would lose letters on Windows).
    request.caFile = address.caFile.toUtf8();
    request.timeouts = m_timeouts;
    request.limits = limits;
    request.passwordProvider =
        m_passwordProvider ? m_passwordProvider : PasswordProvider([](const QString& user) {
            return common::readUpdatePassword(user);
        });

    // Earlier results are cleared before the hand-over, so a failed request cannot show the data
    // of the one before. The last error is not cleared and stays until another failure replaces
    // it.
    m_busy = true;
    m_reply.clear();
    m_replyPos = 0;
    m_lastSha256.clear();
    m_lastBytes = 0;
    m_worker->submit(std::move(request));
    // Success here means the request was accepted; its outcome comes later through stateChanged.
    return {};
}

void Inet::deliverStarted()
{
    emit stateChanged(kRequesting);
}

void Inet::deliverFinished(const Result& result)
{
    // Cleared before the signal, so a connected slot may start the next request directly. For the
    // same reason the results are stored before emitting and nothing is touched afterwards.
    m_busy = false;
    m_lastCurlCode = result.curlCode;
    if (result.succeeded) {
        m_reply = result.reply;
        m_replyPos = 0;
        m_lastSha256 = result.sha256;
        m_lastBytes = result.bytes;
        emit stateChanged(kResponseCompleted);
    } else {
        m_lastError = result.error;
        emit stateChanged(kError);
    }
}

} // namespace velmaro::transfer
