#pragma once

#include "common/Expected.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmaro::common {
class ProcessLauncher;
}

namespace velmaro::downloader {

// Counts the failures of the install while one completed download is handled; never reset.
class RetryCounter
{
public:
    static constexpr std::int16_t kSilentRetries = 5;

    // Counts one failure; true when the install may start again without asking (the first five).
    bool countFailure();
    std::int16_t count() const { return m_count; }

private:
    std::int16_t m_count = 0;
};

// What the install asks of its surroundings.
struct InstallHooks
{
    std::function<void()> waitOneSecond;       // blocks about a second before a retry
    std::function<bool()> askWriteRetry;       // the write error question; true for Yes
    std::function<void()> reportDownloadError; // the download error message, closed by the user
    std::function<void()> showRestarting;      // the restart status text, painted at once
};

// Runs `steps` in order as one retry unit. A step that returns false: wait a second, count the
// failure, and start again from the first step while the counter is at most five; after that
// ask, and start again on Yes or go on with the step after the failed one on No.
void runRetryUnit(const std::vector<std::function<bool()>>& steps,
                  RetryCounter& counter,
                  const InstallHooks& hooks);

// The content of the temporary download file, checked before anything is installed: exactly
// `expectedBytes` bytes when that is above 0, and the Ed25519 signature in `signatureFile`
// (64 raw bytes) made for it with the key `publicKeyBase64`. Fails with Verification (size or
// signature), InvalidArgument (no usable key), NotFound or ReadFailed.
common::Expected<QByteArray> readVerifiedDownload(const QString& temporaryFile,
                                                  std::int64_t expectedBytes,
                                                  const QString& signatureFile,
                                                  const QString& publicKeyBase64);

// Replaces `target` by `bytes` in one step: a copy is written beside it (target + ".new"), read
// back and compared, given the target's permissions (execute bits when there was no target) and
// renamed over it. On failure the target is as it was and the copy is removed.
bool replaceFileAtomically(const QString& target, const QByteArray& bytes);

// The install and restart of one product after a verified download: backup P.exe -> P.exe.bak and
// the atomic replacement of P.exe as a retry unit; then, for a product that records usage, the
// bookkeeping in "Uso.dat" and the deletion of the temporary file (a failing step reports the
// download error and the rest goes on); the restart text; the start of the installed executable
// (no arguments). For Neskarot the retry unit runs to the end, start included, and neither
// "Uso.dat" nor the temporary file is touched. Widget-free; every answer comes through the hooks.
class InstallProcedure
{
public:
    InstallProcedure(QString product,
                     QString programFolder,
                     QString temporaryFile,
                     common::ProcessLauncher& launcher,
                     InstallHooks hooks);

    // Installs `verifiedBytes` (the checked content of the temporary file) and starts the product.
    void run(const QByteArray& verifiedBytes);
    // The failures counted by the last run.
    std::int16_t failureCount() const { return m_counter.count(); }

    QString installedPath() const;
    QString backupPath() const;
    QString usageFile() const;

private:
    bool backUp();
    bool replace(const QByteArray& bytes);
    bool startProduct();
    void recordDownload();

    QString m_product;
    QString m_programFolder;
    QString m_temporaryFile;
    common::ProcessLauncher& m_launcher;
    InstallHooks m_hooks;
    RetryCounter m_counter;
};

} // namespace velmaro::downloader
