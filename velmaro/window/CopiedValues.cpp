#include "velmaro/window/CopiedValues.h"

#include <QLocale>
#include <QStringList>

namespace velmaro::window {

using namespace Qt::StringLiterals;

namespace {

// A number text with either decimal mark, given the locale's.
QString number(const std::string& text, const QString& mark)
{
    QString value = QString::fromStdString(text).trimmed();
    value.replace(u'.', mark).replace(u',', mark);
    return value;
}

QString plain(const std::string& text)
{
    // A tab or a line end inside a value would split it into other cells.
    QString value = QString::fromStdString(text).trimmed();
    value.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return value;
}

} // namespace

QString copiedValuesText(const SiteState& site,
                         const std::array<engine::LimitStateTexts, 4>& states,
                         const QLocale& locale)
{
    const QString mark = locale.decimalPoint();
    QStringList lines{
        u"Sito\t"_s + plain(site.municipality),
        u"Provincia\t"_s + plain(site.province),
        u"Regione\t"_s + plain(site.input.regionText),
        u"Latitudine [DEG]\t"_s + number(site.input.latitudeText, mark),
        u"Longitudine [DEG]\t"_s + number(site.input.longitudeText, mark),
        // Typed WGS84 coordinates give other values than the same numbers in ED50.
        u"Datum\t"_s + plain(engine::datumDescription(site.output)),
        u"Vita nominale VN [anni]\t"_s + plain(site.input.nominalLife),
        u"Classe d'uso\t"_s + plain(site.input.useClass),
        u"Periodo di riferimento VR [anni]\t"_s + plain(site.output.referencePeriod),
        u"Stato limite scelto\t"_s + plain(site.input.limitState),
        QString(),
        u"Stato limite\tPVR\tTR [anni]\tag [g]\tF0\tTc* [s]"_s,
    };
    for (const engine::LimitStateTexts& state : states) {
        lines.append(QStringList{QString::fromStdString(state.limitState),
                                 plain(state.exceedanceProbability), plain(state.returnPeriod),
                                 number(state.agG, mark), number(state.f0, mark),
                                 number(state.tcStar, mark)}
                         .join(u'\t'));
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace velmaro::window
