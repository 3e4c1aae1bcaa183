#pragma once

#include "common/Download.h"

#include <QString>

namespace velmaro::common {
class ProcessLauncher;
}

namespace velmaro::starter {

// The command-line text of Starter split at its first "|": the program folder before it, the
// product name after it (a second "|" belongs to the product name).
struct StarterCall
{
    QString folder;
    QString product;
    bool hasSeparator = false; // false: the text holds no "|" and `product` is the whole text
};

// Splits `commandText` at its first "|". Never fails.
StarterCall splitCall(const QString& commandText);

// The name of the waiting new executable in the program folder.
using common::kNewVersionFileName;

// What a hand-over did.
struct HandoverResult
{
    bool rejected = false;  // not a known product (or no folder): no file touched, nothing started
    bool backedUp = false;  // the installed executable was copied over the backup
    bool installed = false; // "newversion.exe" was renamed over the installed executable
    bool refused = false;   // "newversion.exe" is not the program its stored manifest lists
    bool failed = false;    // it could not be put in place: the marker says so to the product
    bool started = false;   // the installed executable was started
};

// Puts a waiting "newversion.exe" of `call.folder` in the place of the product's executable and
// starts the product through `launcher` (no arguments, not waited for). A call without "|", with
// an empty folder or for a product that Starter does not know is rejected before any file is
// touched. For a known product: when a non-empty "newversion.exe" is there, it is first checked
// against the manifest stored beside it ("newversion.json" and its ".sig", with `publicKey`, the
// serial of "release.state" and the installed version of "Version.txt"); one that fails is
// removed with its manifest and never installed. A checked one: the installed executable is
// copied over the backup P.exe.bak (replaced in one step), then "newversion.exe" gets the
// installed executable's permissions and is renamed over it in one step, so the product's
// executable is never missing. When that fails (a read-only or locked executable), the
// installed executable stays as it was, "newversion.exe" waits for later, and the marker
// "newversion.failed" tells the product to run normally instead of handing over again. Without
// a usable "newversion.exe" no file changes. The installed executable is then started, new or
// old. Never fails.
HandoverResult
runHandover(const StarterCall& call, const QString& publicKey, common::ProcessLauncher& launcher);

// "Errore nella chiamata del software (" + product + ").": the message for a rejected call.
QString callErrorText(const QString& product);

} // namespace velmaro::starter
