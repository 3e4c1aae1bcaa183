#include "velmaro/update/VersionCheck.h"

#include "common/ItemFile.h"

#include <QStringDecoder>

#include <algorithm>

namespace velmaro::update {

using namespace Qt::StringLiterals;

common::Expected<VersionFile> parseVersionFile(std::string_view bytes)
{
    common::ItemReader reader(bytes);
    auto label = reader.next();
    auto description = reader.next();
    if (!label || !description) {
        return common::makeError(common::ErrorCode::BadData,
                                 "version file holds fewer than two items");
    }
    return VersionFile{std::move(*label), std::move(*description)};
}

common::Expected<VersionFile> readVersionFile(const std::filesystem::path& file)
{
    const auto bytes = common::readFileBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    return parseVersionFile(*bytes);
}

bool isNewerVersion(std::string_view serverLabel, std::string_view ownLabel)
{
    constexpr std::size_t kVersionLength = 7;
    // std::string_view compares through char_traits<char>, which orders bytes as unsigned.
    return serverLabel.substr(0, std::min(kVersionLength, serverLabel.size()))
           > ownLabel.substr(0, std::min(kVersionLength, ownLabel.size()));
}

QString downloadQuestionText(const QString& label, const QString& description)
{
    return u"E' stata rilevata su internet una versione più aggiornata ("_s + label + u")."_s
           + u"\n\r"_s + u"Descrizione aggiornamento: "_s + description + u"\n\r"_s
           + u"Eseguire il download adesso?"_s;
}

QString downloadQuestionTitle()
{
    return u"Aggiornamento"_s;
}

QString textOfBytes(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace velmaro::update
