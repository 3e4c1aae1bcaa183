#pragma once

#include "common/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmaro::common {

// What a file of a release is for.
enum class FileKind {
    Data,    // a file of the live update, installed in the program folder under its name
    Program, // an executable: Downloader's download or the live update's "newversion.exe"
};

// One file of a release as the signed manifest lists it.
struct ManifestFile
{
    QString name; // live-update name: relative to the program folder, "\" separated
    std::int64_t size = 0;
    QByteArray sha256; // 32 raw bytes
    FileKind kind = FileKind::Data;
    QString version; // for a program: its version number ("1.00.32"); empty for data
};

// The signed list of a product's release ("velmaro.json"): product, version, serial, expiry and
// the files with their sizes and hashes.
struct ReleaseManifest
{
    QString product;
    QString version;
    std::int64_t serial = 0;
    std::int64_t expiresUtcSeconds = 0; // seconds since 1970-01-01T00:00:00Z
    std::vector<ManifestFile> files;

    // The file listed under exactly `name` (letter case counts) with `kind`, or null.
    const ManifestFile* find(const QString& name, FileKind kind) const;
};

// Reads the manifest JSON. BadData when it is no JSON object, a field is missing or of the wrong
// type, a size is negative, a hash is not 64 hex digits, a kind is unknown, a program has no
// version, a name appears twice, or the expiry is no UTC time ("2027-07-01T00:00:00Z").
Expected<ReleaseManifest> parseReleaseManifest(QByteArrayView json);

// The JSON text of `manifest` (UTF-8, indented), as parseReleaseManifest reads it back.
QByteArray releaseManifestText(const ReleaseManifest& manifest);

// Why a fetched manifest was not accepted.
enum class ManifestVerdict {
    Accepted,
    BadSignature, // no usable key, no 64-byte signature, or one that does not verify
    BadData,      // signed, but not a readable manifest
    OtherProduct, // signed for another product
    Expired,      // its expiry has passed
    OlderSerial,  // a lower serial than the last accepted one
};

// What the client checks a manifest against.
struct ManifestExpectation
{
    QString product;                // exactly (letter case counts)
    QString publicKeyBase64;        // [update] public_key
    std::int64_t nowUtcSeconds = 0; // seconds since 1970-01-01T00:00:00Z
    std::int64_t lowestSerial = 0;  // the highest serial accepted before (release.state)
    bool checkExpiry = true;        // false: a stored copy accepted earlier is checked again
};

struct ManifestCheck
{
    ManifestVerdict verdict = ManifestVerdict::BadSignature;
    ReleaseManifest manifest; // filled when accepted
};

// Checks `signature` (the 64 raw bytes of "velmaro.json.sig") over the exact `bytes`, then reads
// them and checks product, expiry and serial, in that order. Never fails otherwise.
ManifestCheck checkReleaseManifest(QByteArrayView bytes,
                                   QByteArrayView signature,
                                   const ManifestExpectation& expected);

// The highest manifest serial accepted so far, kept in "release.state" of `programFolder`; 0 when
// the file is missing or holds no number.
std::int64_t readAcceptedSerial(const QString& programFolder);
// Records `serial` in "release.state" (written atomically) unless a higher one is recorded
// already. WriteFailed when the file cannot be written.
Expected<void> recordAcceptedSerial(const QString& programFolder, std::int64_t serial);

// The manifest name of a product's version file on the server: "/Software/" + the product's name
// in lower case + ".json" ("/Software/velmaro.json"); its signature adds ".sig".
QString manifestServerPath(const QString& product);

// The live-update name of a product's executable: "\" + product + ".exe".
QString programEntryName(const QString& product);

// True when the live update must never write `name` (compared without letter case): an
// executable or its backup (".exe", ".exe.bak", ".dll" anywhere), "Settings.ini", or a state
// file of the programs in the program folder ("release.state", "liveupdate.txt", "lastupdate.txt",
// "Uso.dat", "Version.txt", "newversion.*").
bool isProtectedName(const QString& name);

// Largest accepted size of the version file and of the manifest, in bytes.
inline constexpr std::int64_t kSmallFileCap = std::int64_t{1024} * 1024;

} // namespace velmaro::common
