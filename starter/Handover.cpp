#include "starter/Handover.h"

#include "common/Download.h"
#include "common/ItemFile.h"
#include "common/PathText.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/platform/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace velmaro::starter {

using namespace Qt::StringLiterals;
using common::ProductTable;

namespace {

using common::fsPath;

bool isPresent(const QString& file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0;
}

} // namespace

StarterCall splitCall(const QString& commandText)
{
    const qsizetype bar = commandText.indexOf(u'|');
    if (bar < 0) {
        return StarterCall{QString(), commandText, false};
    }
    return StarterCall{commandText.left(bar), commandText.mid(bar + 1), true};
}

namespace {

// Removes a waiting version that is not the listed one, so it is never started or retried.
void discardWaitingVersion(const QDir& folder)
{
    QFile::remove(folder.filePath(QString::fromUtf16(common::kNewVersionFileName)));
    const QString manifest = folder.filePath(QString::fromUtf16(common::kNewVersionManifestName));
    QFile::remove(manifest);
    QFile::remove(manifest + u".sig"_s);
}

// Puts the checked "newversion.exe" in the place of `installed`, keeping a backup; false when
// the rename failed and the installed executable is as it was.
bool putInPlace(const QString& newVersion,
                const QString& installed,
                const QString& backup,
                HandoverResult& result)
{
    if (QFileInfo(installed).isFile()) {
        // With the installed file's permissions: a backup put back by hand must run as it did.
        result.backedUp = common::copyFileAtomically(fsPath(installed), fsPath(backup)).has_value();
        // The renamed file must start as the installed one did (execute bits on Unix).
        QFile::setPermissions(newVersion, QFile::permissions(installed));
    } else {
        QFile::setPermissions(newVersion, QFile::permissions(newVersion) | QFileDevice::ExeOwner
                                              | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    // One rename replaces the target in a single step: the executable is never missing. On Windows
    // a program still held is retried, and moved aside as the last resort.
    return common::platform::replaceFile(fsPath(newVersion), fsPath(installed)).has_value();
}

} // namespace

HandoverResult
runHandover(const StarterCall& call, const QString& publicKey, common::ProcessLauncher& launcher)
{
    HandoverResult result;
    if (!call.hasSeparator || call.folder.isEmpty()
        || !ProductTable::isKnownToStarter(call.product)) {
        result.rejected = true;
        return result;
    }
    const QDir folder(call.folder);
    const QString installed = folder.filePath(ProductTable::installedFileName(call.product));
    const QString backup = folder.filePath(ProductTable::backupFileName(call.product));
    const QString newVersion = folder.filePath(QString::fromUtf16(kNewVersionFileName));

    const QString marker = folder.filePath(QString::fromUtf16(common::kFailedHandoverMarkerName));

    if (isPresent(newVersion)) {
        if (!common::checkWaitingProgram(call.folder, call.product, publicKey,
                                         common::installedVersion(call.folder))) {
            result.refused = true;
            discardWaitingVersion(folder);
        } else if (putInPlace(newVersion, installed, backup, result)) {
            result.installed = true;
            QFile::remove(marker);
            const QString manifest =
                folder.filePath(QString::fromUtf16(common::kNewVersionManifestName));
            QFile::remove(manifest);
            QFile::remove(manifest + u".sig"_s);
        } else {
            // Without the marker the product would hand over again at once, for ever.
            result.failed = true;
            (void)common::writeFileAtomically(fsPath(marker), "failed\n");
        }
    }
    result.started = launcher.startDetached(installed, {});
    return result;
}

QString callErrorText(const QString& product)
{
    return u"Errore nella chiamata del software ("_s + product + u")."_s;
}

} // namespace velmaro::starter
