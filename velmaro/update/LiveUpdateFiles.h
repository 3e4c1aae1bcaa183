#pragma once

#include "common/Expected.h"
#include "common/ReleaseManifest.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::update {

// A data file of the live update: its name (relative to the program folder, beginning with a
// separator, "\" or "/") and its stamp, both kept as the bytes of the item files.
struct FileStamp
{
    std::string name;
    std::string stamp;

    bool operator==(const FileStamp&) const = default;
};

// The pairs of "liveupdate.txt" in file order, read until the end of the file (a last name
// without a stamp is dropped). Nothing when the file cannot be read.
std::optional<std::vector<FileStamp>> readLocalRecord(const std::filesystem::path& file);

// The pairs that follow items 1 and 2 of "lastupdate.txt", in file order (a last name without a
// stamp is dropped). Empty when the file cannot be read or holds two items or fewer.
std::vector<FileStamp> readServerList(const std::filesystem::path& file);

// True when `record` holds an entry with the server entry's name (exactly, letter case counts)
// and a stamp equal to or greater than its stamp (bytes compared as text).
bool isCurrent(const std::vector<FileStamp>& record, const FileStamp& serverEntry);

// True when "liveupdate.txt" can hold `entry` as it is: neither its name nor its stamp holds a
// double quote, which a quoted item cannot carry (the entry would never read back as current).
bool isRecordable(const FileStamp& entry);

// Sets the stamp of the first entry named `entry.name` or appends the entry at the end.
void recordInstalled(std::vector<FileStamp>& record, const FileStamp& entry);

// The text of "liveupdate.txt": one line per entry, name and stamp quoted, a comma between,
// CR LF after each.
std::string localRecordText(const std::vector<FileStamp>& record);

// The local path of the live-update name `name` inside `programFolder`, or nothing when the name
// could leave it: a name must begin with a separator and consist of plain parts; a part that is
// empty (a second root, "\/etc"), "." or "..", holds a drive or stream colon, a control character
// or ends in a dot or blank, or is a Windows device name ("NUL", "com1.txt", on every platform)
// is refused, and so is a name that resolves outside the folder through a symbolic link.
std::optional<QString> confinedTarget(const QString& programFolder, std::string_view name);

// The server path of a live-update name: "/Software/Velmaro" followed by the name, "\" as "/".
QString serverPathOfName(std::string_view name);

// Status texts of the "Download" panel.
QString allCurrentText();          // nothing to fetch
QString newVersionDownloadText();  // nothing to fetch, a declined version comes next
QString filesFoundText(int count); // the files to fetch
QString discardedOpenText();       // a target that could not be replaced
QString discardedSignatureText();  // a file that is not the one the signed manifest lists
QString interruptedText();         // a transfer that failed or ran out of time: the chain ends
// "aggiornamento rifiutato: " and why the manifest was not accepted; nothing is installed.
QString rejectedText(common::ManifestVerdict verdict);
QString fileDoneText(int index, int count, std::string_view name); // name in lower case
QString allDoneText();                                             // the chain has ended

} // namespace velmaro::update
