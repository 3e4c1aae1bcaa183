// The "Uso.dat" reader, and the round trip of what the writer makes of the values it read.
#include "common/ItemFile.h"
#include "common/UsageStats.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

using namespace velmaro;

namespace {

bool sameValues(const common::UsageStats& a, const common::UsageStats& b)
{
    return a.Uses == b.Uses && a.Hours == b.Hours && a.Minutes == b.Minutes
           && a.Seconds == b.Seconds && a.DxfFiles == b.DxfFiles && a.DocFiles == b.DocFiles
           && a.XlsFiles == b.XlsFiles && a.DownloadedFiles == b.DownloadedFiles
           && std::memcmp(&a.DownloadedMegabytes, &b.DownloadedMegabytes, sizeof(float)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    const auto parsed = common::UsageStats::parse(text);
    if (parsed) {
        const std::string written = parsed->fileText();
        const auto back = common::UsageStats::parse(written);
        fuzz::require(back.has_value() && sameValues(*back, *parsed));
    }

    // The file readers agree with the text parse; the start-up load always leaves nine values.
    const std::filesystem::path file = fuzz::scratchFolder() / "Uso.dat";
    fuzz::writeBytes(file, text);
    const common::UsageStats::PartialRead partial = common::UsageStats::readPartial(file);
    fuzz::require(partial.complete == parsed.has_value());
    fuzz::require(partial.count >= 0 && partial.count <= 9);
    const common::UsageStats loaded = common::UsageStats::load(file);
    if (parsed) {
        fuzz::require(sameValues(loaded, *parsed));
    } else {
        fuzz::require(sameValues(loaded, common::UsageStats{}));
    }
    fuzz::require(common::UsageStats::parse(common::readFileBytes(file).value()).has_value());

    // The Downloader's bookkeeping writes nine values whatever it found.
    fuzz::writeBytes(file, text);
    const auto added =
        common::UsageStats::addDownload(file, static_cast<std::int64_t>(size) * 1000);
    (void)added;
    fuzz::require(common::UsageStats::read(file).has_value());
    return 0;
}
