// The command lines of Starter and Downloader: arguments joined into one text, split at the
// first "|", matched against the product table. Arguments are the input split at NUL bytes.
#include "common/ProductTable.h"
#include "starter/Handover.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>
#include <QStringList>

using namespace velmaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    if (!bytes.isEmpty()) {
        for (const QByteArray& part : bytes.split('\0')) {
            arguments << QString::fromUtf8(part);
        }
    }
    const QString text = common::commandLineText(arguments);
    fuzz::require(text.isEmpty() == (arguments.join(QString()).isEmpty() && arguments.size() <= 1));

    // Downloader: the whole text is the product name.
    if (const common::ProductRow* row = common::ProductTable::find(text)) {
        fuzz::require(
            QString::fromLatin1(row->name.data(), static_cast<qsizetype>(row->name.size()))
            == text);
        common::ProductTable::sizeCommand(text);
        common::ProductTable::serverPath(text);
    }

    // Starter: the folder before the first "|", the product after it.
    const starter::StarterCall call = starter::splitCall(text);
    const qsizetype bar = text.indexOf(u'|');
    fuzz::require(call.hasSeparator == (bar >= 0));
    if (call.hasSeparator) {
        fuzz::require(!call.folder.contains(u'|') && call.folder + u'|' + call.product == text);
    } else {
        fuzz::require(call.product == text);
    }
    common::ProductTable::isKnownToStarter(call.product);
    starter::callErrorText(call.product);
    return 0;
}
