// crash_writer MODE FOLDER FIRST: replaces the files of one writer of the programs again and
// again, generation FIRST, FIRST + 1, ..., with the programs' own writing code, until it is
// killed. Writes "R" to standard output once the first write is about to begin and "." after
// each generation is complete, so the test can time its kills.
//   uso         "Uso.dat": the write, the start-up load and shut-down save, Downloader's count
//   lastupdate  "lastupdate.txt": the version check's store of the fetched version file
//   liveupdate  "liveupdate.txt": the live update's record of installed files
//   install     "Velmaro.exe", "Velmaro.exe.bak", "Uso.dat": Downloader's install procedure
//   starter     "newversion.exe" from the live update, then Starter's hand-over to "Velmaro.exe"
//   plain       "Velmaro.exe" truncated and rewritten in place: what the test must catch
#include "common/Clock.h"
#include "common/ItemFile.h"
#include "common/ProcessLauncher.h"
#include "common/UsageStats.h"
#include "downloader/InstallProcedure.h"
#include "starter/Handover.h"
#include "tests/hardening/CrashContent.h"
#include "tests/support/ftp/SignedRelease.h"
#include "velmaro/update/LiveUpdateFiles.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace velmaro;

namespace {

class NoLauncher final : public common::ProcessLauncher
{
public:
    bool startDetached(const QString&, const QStringList&) override { return true; }
};

QString qs(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

void writePlain(const std::filesystem::path& file, const std::string& bytes)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        std::exit(3);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_writer MODE FOLDER FIRST\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    const std::filesystem::path program = folder / "program";
    const std::filesystem::path work = folder / "work";
    std::int64_t k = std::atoll(argv[3]);
    common::SystemClock clock;
    NoLauncher launcher;
    const downloader::InstallHooks hooks{[] {}, [] { return false; }, [] {},
                                         [] {
                                         }};

    if (::write(STDOUT_FILENO, "R", 1) != 1) {
        return 3;
    }
    for (;; ++k) {
        if (mode == "uso") {
            const std::filesystem::path file = program / "Uso.dat";
            switch (k % 3) {
            case 0: {
                const auto parsed = common::UsageStats::parse(hardening::usageText(k));
                (void)parsed->write(file);
                break;
            }
            case 1: {
                common::UsageStats stats = common::UsageStats::load(file);
                stats.noteRunStart(clock);
                (void)stats.save(file, clock);
                break;
            }
            default:
                (void)common::UsageStats::addDownload(file, k * 1000);
                break;
            }
        } else if (mode == "lastupdate") {
            (void)common::writeFileAtomically(program / "lastupdate.txt",
                                              hardening::versionFileText(k));
        } else if (mode == "liveupdate") {
            const std::filesystem::path file = program / "liveupdate.txt";
            std::vector<update::FileStamp> record =
                update::readLocalRecord(file).value_or(std::vector<update::FileStamp>{});
            update::recordInstalled(
                record,
                {std::string(hardening::recordName(static_cast<int>(k % hardening::kRecordNames))),
                 std::to_string(k)});
            (void)common::writeFileAtomically(file, update::localRecordText(record));
        } else if (mode == "install") {
            const std::string bytes = hardening::executableBytes(k);
            // As Downloader leaves its verified download: beside the executable.
            const std::filesystem::path temporary = program / "Velmaro.exe.download.tmp";
            writePlain(temporary, bytes);
            downloader::InstallProcedure install(QStringLiteral("Velmaro"), qs(program),
                                                 qs(temporary), launcher, hooks);
            install.run();
        } else if (mode == "starter") {
            // As the live update leaves it: the program beside the signed list that names it.
            static test_support::SignedRelease release(qs(work));
            const std::string bytes = hardening::executableBytes(k);
            if (!release.storeWaitingProgram(
                    qs(program), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
                return 3;
            }
            starter::StarterCall call;
            call.folder = qs(program);
            call.product = QStringLiteral("Velmaro");
            call.hasSeparator = true;
            starter::runHandover(call, release.publicKey(), launcher);
        } else if (mode == "plain") {
            // No writer of the programs: truncates and rewrites in place, for the test's own check,
            // slowly, so the short file lasts most of a generation and a busy machine still hits
            // it.
            const std::string bytes = hardening::executableBytes(k);
            const int out =
                ::open((program / "Velmaro.exe").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) {
                return 3;
            }
            for (std::size_t at = 0; at < bytes.size(); at += 4096) {
                const std::size_t n = std::min<std::size_t>(4096, bytes.size() - at);
                if (::write(out, bytes.data() + at, n) != static_cast<ssize_t>(n)) {
                    return 3;
                }
                ::usleep(200);
            }
            ::close(out);
        } else {
            return 2;
        }
        if (::write(STDOUT_FILENO, ".", 1) != 1) {
            return 3;
        }
    }
}
