#include "downloader/ProgressDisplay.h"

#include <cmath>
#include <limits>

namespace velmaro::downloader {

using namespace Qt::StringLiterals;

double Min(double first, double second)
{
    return std::fabs(first) < std::fabs(second) ? first : second;
}

QString plainText(double value)
{
    return QString::number(std::floor(value), 'f', 0);
}

QString signedPlaceText(double value)
{
    const double whole = std::floor(value);
    return whole < 0.0 ? plainText(whole) : u" "_s + plainText(whole);
}

std::int32_t sizeFromReply(const QString& reply)
{
    QString text;
    for (const QChar c : reply) {
        if (c != u' ' && c != u'\t') {
            text.append(c);
        }
    }
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) {
        ++end;
    }
    const qsizetype digitsFrom = end;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128) {
        ++end;
    }
    if (end < text.size() && text[end] == u'.') {
        ++end;
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128) {
            ++end;
        }
    }
    if (end == digitsFrom) {
        return 0;
    }
    bool ok = false;
    const double value = std::nearbyint(text.left(end).toDouble(&ok));
    if (!ok || value > std::numeric_limits<std::int32_t>::max()
        || value < std::numeric_limits<std::int32_t>::min()) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

ProgressTexts ProgressDisplay::tick(const ProgressInput& input)
{
    ProgressTexts out;
    const double e = input.elapsedSeconds;
    const double expected = input.expectedBytes;
    if (input.measuredBytes && input.expectedBytes != 0) {
        const double s = static_cast<double>(*input.measuredBytes);
        // The line and the caption take S / E x 100, the bar S x 100 / E: they may differ by one.
        const QString percent = plainText(s / expected * 100.0);
        out.amount = u"Scaricati "_s + plainText(s / 1024.0) + u" kB su "_s
                     + plainText(expected / 1024.0) + u" kB, pari al "_s + percent + u"%"_s;
        out.bar = static_cast<int>(Min(std::floor(s * 100.0 / expected), 100.0));
        if (input.minimized) {
            out.caption = input.product + u", "_s + percent + u"%"_s;
        }
    }
    if (!input.measuredBytes || *input.measuredBytes != m_lastSize) {
        out.elapsed = u"Tempo trascorso"_s + signedPlaceText(e) + u" secondi"_s;
        if (input.measuredBytes) {
            const double s = static_cast<double>(*input.measuredBytes);
            if (s != 0.0 && e != 0.0) {
                out.remaining = u"Tempo rimanente"_s + signedPlaceText((expected - s) / (s / e))
                                + u" secondi"_s;
            }
            if (e != 0.0) {
                out.speed =
                    u"Velocità media download"_s + signedPlaceText(s / e / 1000.0) + u" kB/s"_s;
            }
            m_lastSize = *input.measuredBytes;
        }
    }
    return out;
}

} // namespace velmaro::downloader
