// The number at the start of Downloader's size reply, from any bytes the server sends.
#include "downloader/ProgressDisplay.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>

#include <cstring>

using namespace velmaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    downloader::sizeFromReply(QString::fromUtf8(bytes));
    downloader::sizeFromReply(QString::fromLatin1(bytes));

    // A reply that begins with a size in digits gives that size, whatever follows a ";".
    if (size >= sizeof(std::int32_t)) {
        std::int32_t announced = 0;
        std::memcpy(&announced, data, sizeof announced);
        const QString reply =
            QString::number(announced) + u';' + QString::fromLatin1(bytes.mid(sizeof announced));
        fuzz::require(downloader::sizeFromReply(reply) == announced);
    }
    return 0;
}
