#include "velmaro/engine/SiteComputation.h"

#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SpectralSource.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmaro::engine {

namespace {

constexpr float kShowLimitKm = 100.0F;
constexpr double kStandardGravity = 9.80665;

// One point's values at the period, interpolated in the period when it is not tabulated.
common::Expected<PeriodValues>
pointValues(const GridValueTable& table, std::int32_t codice, int periodYears)
{
    if (const std::optional<std::size_t> tabulated = tabulatedPeriodIndex(periodYears)) {
        return table.values(codice, *tabulated);
    }
    const std::optional<std::pair<std::int16_t, std::int16_t>> bracket =
        bracketingPeriods(periodYears);
    if (!bracket) {
        return common::makeError(common::ErrorCode::InvalidArgument,
                                 "return period outside the grid's periods");
    }
    const auto [tr1, tr2] = *bracket;
    const common::Expected<PeriodValues> a = table.values(codice, *tabulatedPeriodIndex(tr1));
    if (!a) {
        return a.error();
    }
    const common::Expected<PeriodValues> b = table.values(codice, *tabulatedPeriodIndex(tr2));
    if (!b) {
        return b.error();
    }
    return interpolateInPeriod(*a, *b, periodYears, tr1, tr2);
}

} // namespace

struct SiteComputer::LastSite
{
    std::string text1;
    std::string text2;
    float latitude = 0.0F;  // radians, as read from text2
    float longitude = 0.0F; // radians, as read from text1
    NearestPoints nearest;
    std::string text6, text7, text8, text9;
    // The design situations of the last few list texts: a batch row's four limit states, or an
    // export's, come round again and again, and the situation depends on the texts alone.
    struct Situation
    {
        std::string combo1, combo2, combo3;
        DesignSituation situation;
    };
    std::array<Situation, 8> situations;
    std::size_t situationCount = 0;
    std::size_t nextSituation = 0;

    const DesignSituation& situationOf(const SiteInput& input)
    {
        for (std::size_t i = 0; i < situationCount; ++i) {
            const Situation& known = situations[i];
            if (known.combo3 == input.combo3 && known.combo1 == input.combo1
                && known.combo2 == input.combo2) {
                return known.situation;
            }
        }
        Situation& slot = situations[nextSituation];
        nextSituation = (nextSituation + 1) % situations.size();
        if (situationCount < situations.size()) {
            ++situationCount;
        }
        slot.combo1 = input.combo1;
        slot.combo2 = input.combo2;
        slot.combo3 = input.combo3;
        slot.situation = deriveDesignSituation(input.combo1, input.combo2, input.combo3);
        return slot.situation;
    }
};

SiteComputer::SiteComputer(const HazardGrid& grid, std::filesystem::path databaseFile)
    : m_grid(grid)
    , m_source(std::make_unique<SpectralSource>(std::move(databaseFile)))
    , m_index(std::make_unique<NearestPointIndex>(grid))
{}

SiteComputer::SiteComputer(const HazardGrid& grid, std::unique_ptr<SpectralSource> source)
    : m_grid(grid)
    , m_source(std::move(source))
    , m_index(std::make_unique<NearestPointIndex>(grid))
{}

SiteComputer::~SiteComputer() = default;

SiteOutput SiteComputer::Calcola(const SiteInput& input)
{
    SiteOutput out;
    if (!m_index->builtFor(m_grid)) {
        *m_index = NearestPointIndex(m_grid);
        m_last.reset();
    }
    // The same texts give the same site, so the same points: only the texts decide.
    if (!m_last || m_last->text1 != input.text1 || m_last->text2 != input.text2) {
        auto last = m_last ? std::move(m_last) : std::make_unique<LastSite>();
        last->text1 = input.text1;
        last->text2 = input.text2;
        last->latitude = static_cast<float>(numberFromText(input.text2) / 180.0 * kPi);
        last->longitude = static_cast<float>(numberFromText(input.text1) / 180.0 * kPi);
        last->nearest = m_index->find(last->latitude, last->longitude);
        last->text6.clear();
        last->text7.clear();
        last->text8.clear();
        last->text9.clear();
        const std::int16_t nearestIndex = last->nearest.Nearest[1];
        const float nearestKm = last->nearest.distanceKm[1];
        if (nearestIndex != 0 && nearestKm < kShowLimitKm) {
            const auto i = static_cast<std::size_t>(nearestIndex);
            last->text6 = integerText(m_grid.Codice[i]);
            last->text7 = shortSingleText(m_grid.Longitudine[i], '.');
            last->text8 = shortSingleText(m_grid.Latitudine[i], '.');
            last->text9 = StrFA(nearestKm);
        }
        m_last = std::move(last);
    }
    out.site.SiteLatitude = m_last->latitude;
    out.site.SiteLongitude = m_last->longitude;
    const NearestPoints& nearest = m_last->nearest;
    for (std::size_t k = 1; k <= 4; ++k) {
        out.site.Nearest[k] = nearest.Nearest[k];
        out.distanceKm[k] = nearest.distanceKm[k];
    }
    const std::int16_t first = nearest.Nearest[1];
    const float d1 = nearest.distanceKm[1];
    out.text6 = m_last->text6;
    out.text7 = m_last->text7;
    out.text8 = m_last->text8;
    out.text9 = m_last->text9;

    const DesignSituation& situation = m_last->situationOf(input);
    out.text3 = situation.text3;
    out.text4 = situation.text4;
    out.text5 = situation.text5;
    if (!situation.hasLimitState()) {
        return out;
    }

    PeriodValues site;
    if (input.text15 == kSardegna) {
        site = sardegnaValues(situation.TR);
    } else {
        // No point, or none within 100 km (a distance that is not a number counts as beyond).
        if (first == 0 || !(d1 <= kShowLimitKm)) {
            return out;
        }
        common::Expected<const GridValueTable*> table = m_source->current();
        if (!table) {
            out.databaseError = table.error();
            return out;
        }
        // Compared with the "." forms of the shown point, so the locale never decides.
        const bool coincident = input.text1 == out.text7 && input.text2 == out.text8;
        const int needed = coincident ? 1 : 4;
        std::array<PeriodValues, 5> values{};
        for (int k = 1; k <= needed; ++k) {
            const std::int16_t index = nearest.Nearest[static_cast<std::size_t>(k)];
            if (index == 0) {
                continue;
            }
            common::Expected<PeriodValues> v =
                pointValues(**table, m_grid.Codice[static_cast<std::size_t>(index)], situation.TR);
            if (!v) {
                out.databaseError = v.error();
                return out;
            }
            values[static_cast<std::size_t>(k)] = *v;
        }
        if (coincident || d1 == 0.0F) {
            site = values[1];
        } else {
            double weights = 0.0;
            double ag = 0.0;
            double f0 = 0.0;
            double tc = 0.0;
            for (std::size_t k = 1; k <= 4; ++k) {
                if (nearest.Nearest[k] == 0) {
                    continue;
                }
                const double d = static_cast<double>(nearest.distanceKm[k]);
                ag += static_cast<double>(values[k].ag) / d;
                f0 += static_cast<double>(values[k].F0) / d;
                tc += static_cast<double>(values[k].Tc) / d;
                weights += 1.0 / d;
            }
            site = PeriodValues{static_cast<float>(ag / weights), static_cast<float>(f0 / weights),
                                static_cast<float>(tc / weights)};
        }
    }

    out.site.Ag = site.ag;
    out.site.F0 = site.F0;
    out.site.Tc = site.Tc;
    out.text10 = StrFA(static_cast<double>(site.ag) / 10.0 * kStandardGravity);
    out.text11 = StrFA(site.F0);
    out.text12 = StrFA(site.Tc);
    out.text13 = StrFA(static_cast<float>(static_cast<double>(site.ag) / 10.0));
    out.drawRequested = true;
    return out;
}

} // namespace velmaro::engine
