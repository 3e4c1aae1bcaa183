#include "downloader/InstallProcedure.h"

#include "common/Download.h"
#include "common/ItemFile.h"
#include "common/PathText.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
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

using common::fsPath;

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
    if (m_replaced) {
        return true; // the backup already holds the program that was installed before
    }
    // With the installed file's permissions: a backup put back by hand must run as it did.
    return common::copyFileAtomically(fsPath(installedPath()), fsPath(backupPath())).has_value();
}

bool InstallProcedure::replace()
{
    if (m_replaced) {
        return true;
    }
    m_replaced =
        common::installDownloadedFile(m_temporaryFile, installedPath(),
                                      common::replacementPermissions(installedPath(), true))
            .has_value();
    return m_replaced;
}

bool InstallProcedure::startProduct()
{
    return m_launcher.startDetached(installedPath(), {});
}

void InstallProcedure::run()
{
    m_bytes = QFileInfo(m_temporaryFile).size();
    const common::ProductRow* row = ProductTable::find(m_product);
    const bool recordsUsage = row == nullptr || row->recordsUsage;
    std::vector<std::function<bool()>> unit = {
        [this] { return backUp(); },
        [this] { return replace(); },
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
    // The download itself became the installed executable; its size was taken before.
    usage.stats.countDownload(m_bytes);
    if (!usage.stats.write(fsPath(usageFile()))) {
        m_hooks.reportDownloadError();
    }
}

} // namespace velmaro::downloader
