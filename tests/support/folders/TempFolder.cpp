/*
 * Has QTemporaryDir make a uniquely named folder and keeps its path converted for std::filesystem.
 */
#include "tests/support/folders/TempFolder.h"

#include <QDir>

namespace velmaro::test_support {

TempFolder::TempFolder()
    : m_dir(QDir::temp().filePath(QStringLiteral("velmaro-test-XXXXXX")))
{
    if (m_dir.isValid()) {
        m_path = std::filesystem::path(m_dir.path().toStdU16String());
    }
}

} // namespace velmaro::test_support
