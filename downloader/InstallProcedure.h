#pragma once

#include "common/Expected.h"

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

// The install and restart of one product after a verified download: backup P.exe -> P.exe.bak and
// the replacement of P.exe by the verified download (a file beside it, renamed over it in one
// step, so the product never lacks its executable) as a retry unit; then, for a product that
// records usage, the bookkeeping in "Uso.dat" (a failing step reports the download error and the
// rest goes on); the restart text; the start of the installed executable (no arguments). For
// Neskarot the retry unit runs to the end, start included, and "Uso.dat" is not touched.
// Widget-free; every answer comes through the hooks.
class InstallProcedure
{
public:
    InstallProcedure(QString product,
                     QString programFolder,
                     QString temporaryFile,
                     common::ProcessLauncher& launcher,
                     InstallHooks hooks);

    // Installs the verified download `temporaryFile` and starts the product.
    void run();
    // The failures counted by the last run.
    std::int16_t failureCount() const { return m_counter.count(); }

    QString installedPath() const;
    QString backupPath() const;
    QString usageFile() const;

private:
    bool backUp();
    bool replace();
    bool startProduct();
    void recordDownload();

    QString m_product;
    QString m_programFolder;
    QString m_temporaryFile;
    common::ProcessLauncher& m_launcher;
    InstallHooks m_hooks;
    RetryCounter m_counter;
    qint64 m_bytes = 0;
    bool m_replaced = false; // a retry after the replacement must not back up the new program
};

} // namespace velmaro::downloader
