#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string_view>

namespace velmaro::test_support {

// A fresh folder under the system's temporary folder, removed with all it holds when the object
// goes; path() is empty when none could be made.
class TempFolder
{
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path file(std::string_view name) const { return m_path / name; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    QTemporaryDir m_dir;
    std::filesystem::path m_path;
};

} // namespace velmaro::test_support
