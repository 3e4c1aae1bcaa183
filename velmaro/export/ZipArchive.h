#pragma once

#include "common/Expected.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace velmaro::exporting {

// One open zip archive (libzip). Changes are kept in memory and written only by commit(); an
// archive destroyed without a successful commit() leaves its file as it was. One owner, one
// thread.
class ZipArchive
{
public:
    // Opens `file` (read only, or for changes); BadData with libzip's reason when it is missing
    // or no zip archive.
    static common::Expected<std::unique_ptr<ZipArchive>> open(const std::filesystem::path& file,
                                                              bool readOnly);

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The whole content of the entry `name`; NotFound when there is none, BadData when it
    // cannot be read in full.
    [[nodiscard]] common::Expected<std::string> read(const std::string& name) const;

    // The names of all entries, in zip order.
    std::vector<std::string> names() const;

    // Adds `name` with `content` (deflated at the fastest level), replacing an entry of that
    // name; WriteFailed when libzip refuses it.
    [[nodiscard]] common::Expected<void> write(const std::string& name, std::string content);

    // Removes the entry `name`; nothing happens when there is none.
    void remove(const std::string& name);

    // Writes the changes to the file and closes the archive; WriteFailed when that fails, in
    // which case the archive stays open and is discarded by the destructor.
    [[nodiscard]] common::Expected<void> commit();

private:
    explicit ZipArchive(struct zip* zip);

    struct zip* m_zip;
    // libzip reads added content only when the archive is closed.
    std::deque<std::string> m_buffers;
};

} // namespace velmaro::exporting
