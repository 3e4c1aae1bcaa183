/*
 * Builds the database on the first call and gives later calls the same path, which stays empty
 * after a failed build, as that is not tried again.
 */
#include "bench/support/RealDatabase.h"

#include "common/PathText.h"

#include <QDir>
#include <QTemporaryDir>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::bench {

const std::filesystem::path& realDatabase()
{
    // Static, because the folder is deleted together with this object.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("velmaro-bench-XXXXXX")));
    static const std::filesystem::path file = []() -> std::filesystem::path {
        if (!folder.isValid()) {
            return {};
        }
        std::filesystem::path out = common::fsPath(folder.path()) / "Database.mdb";
        if (!tools::buildDatabase(VELMARO_DATA_DIR, out)) {
            return {};
        }
        return out;
    }();
    return file;
}

} // namespace velmaro::bench
