#pragma once

#include <QString>

namespace velmaro::window {

// File steps of the start-up and the shut-down in the program folder. Widget-free.

// True when `file` exists, is not a folder and is longer than 0 bytes. Creates nothing.
bool isPresent(const QString& file);

// Replaces `file` with one line: ProgramVersion followed by CR LF. False when the file cannot be
// created or written whole (a folder of that name, a path under a regular file).
bool writeVersionFile(const QString& file);

// Deletes every file directly in `folder` whose name ends in ".tmp", letter case ignored
// ("b.TMP" goes, "data.tmpx" and files in subfolders stay). Failures are ignored. Returns how
// many files were deleted.
int deleteTmpFiles(const QString& folder);

// Creates the folder `name` inside `folder`; failures (it exists) are ignored.
void makeSubfolder(const QString& folder, const QString& name);

} // namespace velmaro::window
