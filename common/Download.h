#pragma once

#include "common/Expected.h"
#include "common/ReleaseManifest.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>

namespace velmaro::common {

// Files beside the product's executable that carry a new version from the live update to Starter.
inline constexpr char16_t kNewVersionFileName[] = u"newversion.exe";
// The accepted manifest (and its signature, + ".sig") that lists "newversion.exe".
inline constexpr char16_t kNewVersionManifestName[] = u"newversion.json";
// Written by Starter when it could not put "newversion.exe" in place; the product then runs
// normally instead of handing over again.
inline constexpr char16_t kFailedHandoverMarkerName[] = u"newversion.failed";

// The overall deadline of a transfer of `bytes` bytes: the time it takes at
// `minimumBytesPerSecond` (at least 1) plus `slackMs`, in milliseconds.
std::int64_t transferDeadlineMs(std::int64_t bytes,
                                std::int64_t minimumBytesPerSecond,
                                std::int64_t slackMs = 60000);

// Creates an empty file of its own in `folder` (readable and writable by its owner only) whose
// name begins with `stem` and ends in ".tmp", for one download; its path, or empty when the
// folder cannot hold it. The caller removes it when the download fails or is not installed.
QString createDownloadFile(const QString& folder, const QString& stem);

// True when `bytes` bytes with the SHA-256 `sha256` (32 raw bytes) are the file `entry` lists.
bool matchesEntry(std::int64_t bytes, const QByteArray& sha256, const ManifestFile& entry);

// Puts the verified `download` in the place of `target` in one step (a rename on the same
// volume), with `permissions`, so the target is the old file or the whole new one. WriteFailed
// when the target cannot be replaced (a folder in its place, a file held open); the download is
// then left for the caller to remove.
Expected<void> installDownloadedFile(const QString& download,
                                     const QString& target,
                                     QFileDevice::Permissions permissions);

// The permissions a replaced file gets: those of the existing `target`, else read and write for
// the owner and read for the others, with the execute bits when `executable`.
QFileDevice::Permissions replacementPermissions(const QString& target, bool executable);

// True when the program version `candidate` is older than `installed`: only the first seven
// characters of each count (a shorter text whole), compared as text; an empty `installed` (not
// known) is never newer.
bool isOlderVersion(const QString& candidate, const QString& installed);

// The installed version of the product in `folder` as "Version.txt" holds it (the program
// writes its version label there at every start); empty when it cannot be read.
QString installedVersion(const QString& folder);

// Checks that the "newversion.exe" in `folder` is the program of `product` that the stored
// manifest "newversion.json" (with its ".sig") lists: the signature verifies with
// `publicKeyBase64`, the product matches, the serial is not below the one in "release.state",
// size and SHA-256 match, and its version is not older than `installedVersion` (first seven
// characters, compared as text; an empty text skips that check). The expiry is not checked again:
// it was when the manifest was accepted. Verification (or NotFound, ReadFailed) when it fails.
Expected<void> checkWaitingProgram(const QString& folder,
                                   const QString& product,
                                   const QString& publicKeyBase64,
                                   const QString& installedVersion);

} // namespace velmaro::common
