// The item-file reader and the readers built on it: the version file, "lastupdate.txt",
// "liveupdate.txt", and the confinement of live-update names to the program folder.
#include "common/ItemFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "velmaro/update/LiveUpdateFiles.h"
#include "velmaro/update/VersionCheck.h"

#include <QDir>
#include <QString>

#include <string>
#include <vector>

using namespace velmaro;

namespace {

bool representable(const std::vector<update::FileStamp>& record)
{
    for (const update::FileStamp& entry : record) {
        if (entry.name.find('"') != std::string::npos
            || entry.stamp.find('"') != std::string::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);

    // The reader one item at a time agrees with the whole-text parse.
    const std::vector<std::string> items = common::parseItems(text);
    common::ItemReader reader(text);
    std::size_t count = 0;
    while (!reader.atEnd()) {
        const std::optional<std::string> item = reader.next();
        fuzz::require(item.has_value() && count < items.size() && *item == items[count]);
        ++count;
    }
    fuzz::require(!reader.next().has_value() && count == items.size());

    // Every item without a double quote comes back whole from its quoted form.
    for (const std::string& item : items) {
        if (item.find('"') == std::string::npos) {
            const std::vector<std::string> back = common::parseItems(common::quoteItem(item));
            fuzz::require(back.size() == 1 && back.front() == item);
        }
    }

    const std::filesystem::path& folder = fuzz::scratchFolder();
    const std::filesystem::path file = folder / "items.txt";
    fuzz::writeBytes(file, text);
    const auto version = update::readVersionFile(file);
    fuzz::require(version.has_value() == (items.size() >= 2));
    if (version) {
        update::isNewerVersion(version->label, "1.00.31 del 29/06/2013");
        update::downloadQuestionText(update::textOfBytes(version->label),
                                     update::textOfBytes(version->description));
    }

    // What the live update writes from a record reads back as the same record.
    const auto record = update::readLocalRecord(file);
    fuzz::require(record.has_value());
    if (representable(*record)) {
        const std::string written = update::localRecordText(*record);
        const auto back = update::readLocalRecord((fuzz::writeBytes(file, written), file));
        fuzz::require(back.has_value() && *back == *record);
        fuzz::writeBytes(file, text);
    }

    // A server name either lands inside the program folder or is refused.
    const QString programFolder = QString::fromStdString((folder / "program").string());
    static const bool made = QDir().mkpath(programFolder);
    fuzz::require(made);
    std::vector<update::FileStamp> local = *record;
    for (const update::FileStamp& entry : update::readServerList(file)) {
        update::isCurrent(local, entry);
        update::recordInstalled(local, entry);
        update::serverPathOfName(entry.name);
        update::fileDoneText(1, 2, entry.name);
        if (const std::optional<QString> target =
                update::confinedTarget(programFolder, entry.name)) {
            const QString clean = QDir::cleanPath(*target);
            fuzz::require(clean.startsWith(programFolder + u'/') && clean != programFolder + u'/');
        }
    }
    return 0;
}
