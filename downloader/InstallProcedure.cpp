#include "downloader/InstallProcedure.h"

#include "common/ItemFile.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/Signature.h"
#include "common/UsageStats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace velmaro::downloader {

using namespace Qt::StringLiterals;
using common::ProductTable;

namespace {

std::filesystem::path fsPath(const QString& file)
{
    return std::filesystem::path(file.toStdU16String());
}

QByteArray readAll(const QString& file, bool* ok)
{
    QFile in(file);
    *ok = QFileInfo(file).isFile() && in.open(QIODevice::ReadOnly);
    return *ok ? in.readAll() : QByteArray();
}

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther;

} // namespace

bool RetryCounter::countFailure()
{
    ++m_count;
    return m_count <= kSilentRetries;
}

void runRetryUnit(const std::vector<std::function<bool()>>& steps,
                  RetryCounter& counter,
                  const InstallHooks& hooks)
{
    std::size_t step = 0;
    while (step < steps.size()) {
        if (steps[step]()) {
            ++step;
            continue;
        }
        hooks.waitOneSecond();
        if (counter.countFailure() || hooks.askWriteRetry()) {
            step = 0;
        } else {
            ++step;
        }
    }
}

common::Expected<QByteArray> readVerifiedDownload(const QString& temporaryFile,
                                                  std::int64_t expectedBytes,
                                                  const QString& signatureFile,
                                                  const QString& publicKeyBase64)
{
    // Without a usable key the download is not even read.
    if (const common::Expected<QByteArray> key = common::decodePublicKey(publicKeyBase64); !key) {
        return key.error();
    }
    bool ok = false;
    QByteArray bytes = readAll(temporaryFile, &ok);
    if (!ok) {
        return common::makeError(common::ErrorCode::ReadFailed, "cannot read the download");
    }
    if (expectedBytes > 0 && bytes.size() != expectedBytes) {
        return common::makeError(common::ErrorCode::Verification,
                                 "download has " + std::to_string(bytes.size())
                                     + " bytes, the server announced "
                                     + std::to_string(expectedBytes));
    }
    // The very bytes checked here are the ones installed: nothing can change them in between.
    const common::Expected<void> verified =
        common::verifyDataSignature(bytes, signatureFile, publicKeyBase64);
    if (!verified) {
        return verified.error();
    }
    return bytes;
}

bool replaceFileAtomically(const QString& target, const QByteArray& bytes)
{
    const QString copy = target + u".new"_s;
    QFile::remove(copy);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    bool readBack = false;
    const bool same = written && readAll(copy, &readBack) == bytes && readBack;
    const QFileInfo existing(target);
    const bool permitted =
        same
        && QFile::setPermissions(copy, existing.isFile() ? existing.permissions() : kExecutable);
    std::error_code error;
    if (permitted) {
        std::filesystem::rename(fsPath(copy), fsPath(target), error);
    }
    if (!permitted || error) {
        QFile::remove(copy);
        return false;
    }
    return true;
}

InstallProcedure::InstallProcedure(QString product,
                                   QString programFolder,
                                   QString temporaryFile,
                                   common::ProcessLauncher& launcher,
                                   InstallHooks hooks)
    : m_product(std::move(product))
    , m_programFolder(std::move(programFolder))
    , m_temporaryFile(std::move(temporaryFile))
    , m_launcher(launcher)
    , m_hooks(std::move(hooks))
{}

QString InstallProcedure::installedPath() const
{
    return QDir(m_programFolder).filePath(ProductTable::installedFileName(m_product));
}

QString InstallProcedure::backupPath() const
{
    return QDir(m_programFolder).filePath(ProductTable::backupFileName(m_product));
}

QString InstallProcedure::usageFile() const
{
    return QDir(m_programFolder).filePath(u"Uso.dat"_s);
}

bool InstallProcedure::backUp()
{
    // With the original's permissions: a backup put back by hand must run as the original did.
    return common::copyFileAtomically(fsPath(installedPath()), fsPath(backupPath())).has_value();
}

bool InstallProcedure::replace(const QByteArray& bytes)
{
    return replaceFileAtomically(installedPath(), bytes);
}

bool InstallProcedure::startProduct()
{
    return m_launcher.startDetached(installedPath(), {});
}

void InstallProcedure::run(const QByteArray& verifiedBytes)
{
    const common::ProductRow* row = ProductTable::find(m_product);
    const bool recordsUsage = row == nullptr || row->recordsUsage;
    std::vector<std::function<bool()>> unit = {
        [this] { return backUp(); },
        [this, &verifiedBytes] { return replace(verifiedBytes); },
    };
    if (!recordsUsage) {
        // This product's own policy: everything up to its start is retried.
        unit.push_back([this] {
            m_hooks.showRestarting();
            return true;
        });
        unit.push_back([this] { return startProduct(); });
        runRetryUnit(unit, m_counter, m_hooks);
        return;
    }
    runRetryUnit(unit, m_counter, m_hooks);
    recordDownload();
    m_hooks.showRestarting();
    if (!startProduct()) {
        m_hooks.reportDownloadError();
    }
}

void InstallProcedure::recordDownload()
{
    common::UsageStats::PartialRead usage = common::UsageStats::readPartial(fsPath(usageFile()));
    // A file that cannot be opened is one failure; in a file that opens, each failed read is one.
    const int readFailures = usage.opened ? usage.failedReads : 1;
    for (int i = 0; i < readFailures; ++i) {
        m_hooks.reportDownloadError();
    }
    QFile download(m_temporaryFile);
    const bool opened = download.open(QIODevice::ReadOnly);
    if (!opened) {
        m_hooks.reportDownloadError();
    }
    // The file is counted even when its length cannot be taken.
    usage.stats.countDownload(opened ? download.size() : 0);
    download.close();
    if (!QFile::remove(m_temporaryFile)) {
        m_hooks.reportDownloadError();
    }
    if (!usage.stats.write(fsPath(usageFile()))) {
        m_hooks.reportDownloadError();
    }
}

} // namespace velmaro::downloader
