/*
 * Wraps a libzip handle so that its release follows the object's lifetime. Additions and removals
 * are queued on the handle and reach the file in commit(), which also gives the handle up, so
 * commit() must be the last call after a success. Without it the destructor discards the queued
 * changes.
 */
#include "velmaro/export/ZipArchive.h"

#include "velmaro/export/FilePlacement.h"

#include <zip.h>

namespace velmaro::exporting {

using common::ErrorCode;
using common::Expected;
using common::makeError;
namespace fs = std::filesystem;

Expected<std::unique_ptr<ZipArchive>> ZipArchive::open(const fs::path& file, bool readOnly)
{
    int code = 0;
    // ZIP_CREATE is not among the flags, so a missing file is an error rather than a new archive.
    zip_t* zip = zip_open(pathText(file).c_str(), readOnly ? ZIP_RDONLY : 0, &code);
    if (zip == nullptr) {
        // With no handle to ask, the reason is built from the bare code; its text is copied before
        // zip_error_fini releases it.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string detail = pathText(file) + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return makeError(ErrorCode::BadData, detail);
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip));
}

ZipArchive::ZipArchive(zip_t* zip)
    : m_zip(zip)
{}

ZipArchive::~ZipArchive()
{
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
}

Expected<std::string> ZipArchive::read(const std::string& name) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known, as it fixes the buffer's length below.
    if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return makeError(ErrorCode::NotFound, "no part " + name);
    }
    zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
    if (file == nullptr) {
        return makeError(ErrorCode::BadData, "cannot open part " + name);
    }
    std::string content(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t done = 0;
    // zip_fread may deliver less than asked: a part of 5000 bytes can arrive as 3000 and then
    // 2000. An early end or an error leaves done short, which the check after closing reports. An
    // empty part skips the loop and yields an empty string.
    while (done < static_cast<zip_int64_t>(content.size())) {
        const zip_int64_t n = zip_fread(file, content.data() + done, content.size() - done);
        if (n <= 0) {
            break;
        }
        done += n;
    }
    zip_fclose(file);
    if (done != static_cast<zip_int64_t>(content.size())) {
        return makeError(ErrorCode::BadData, "cannot read part " + name);
    }
    return content;
}

std::vector<std::string> ZipArchive::names() const
{
    std::vector<std::string> out;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0);
        // An entry deleted since opening still counts in the total but has no name.
        if (name != nullptr) {
            out.emplace_back(name);
        }
    }
    return out;
}

Expected<void> ZipArchive::write(const std::string& name, std::string content)
{
    // libzip reads the buffer only when the archive is closed: keep it alive until then.
    const std::string& kept = m_buffers.emplace_back(std::move(content));
    // The final 0 leaves the buffer's ownership here. The deque keeps earlier strings in place as
    // it grows, so pointers already given to libzip stay valid.
    zip_source_t* source = zip_source_buffer(m_zip, kept.data(), kept.size(), 0);
    if (source == nullptr) {
        return makeError(ErrorCode::WriteFailed, "cannot buffer part " + name);
    }
    const zip_int64_t index =
        zip_file_add(m_zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // libzip takes over the source only on success; after a failure it must be freed here.
    if (index < 0) {
        zip_source_free(source);
        return makeError(ErrorCode::WriteFailed,
                         "cannot store part " + name + ": " + zip_strerror(m_zip));
    }
    // The fastest deflate: the parts are repetitive XML, which it still shrinks some sevenfold,
    // and the default level took most of an export's time. ZIP_CM_DEFAULT (deflate), since
    // libzip drops the level when the method named is the replaced entry's own.
    if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFAULT, 1) != 0) {
        return makeError(ErrorCode::WriteFailed,
                         "cannot compress part " + name + ": " + zip_strerror(m_zip));
    }
    return {};
}

void ZipArchive::remove(const std::string& name)
{
    const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
    if (index >= 0) {
        zip_delete(m_zip, static_cast<zip_uint64_t>(index));
    }
}

Expected<void> ZipArchive::commit()
{
    if (zip_close(m_zip) != 0) {
        std::string detail = zip_strerror(m_zip);
        return makeError(ErrorCode::WriteFailed, "cannot write the workbook: " + detail);
    }
    // A successful zip_close has freed the handle, so clearing it keeps the destructor from
    // discarding it again. After a failure it is still valid, which lets the error text be read
    // above.
    m_zip = nullptr;
    return {};
}

} // namespace velmaro::exporting
