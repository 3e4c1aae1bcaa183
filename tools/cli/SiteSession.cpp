#include "tools/cli/SiteSession.h"

#include "common/Database.h"
#include "tools/cli/SiteOptions.h"
#include "velmaro/engine/NumberText.h"

#include <cmath>

namespace velmaro::cli {

using common::ErrorCode;
using common::Expected;
using common::makeError;

Expected<SiteSession> SiteSession::open(const std::filesystem::path& databaseFile)
{
    const std::string shown = databaseFile.string();
    std::error_code ec;
    if (std::filesystem::is_directory(databaseFile, ec)) {
        return makeError(ErrorCode::NotFound, shown + ": is a folder, not a database file");
    }
    {
        // The engine's loaders never fail, so the file is checked here first: a tool must say
        // when it has nothing to work on.
        Expected<common::Database> db = common::Database::open(databaseFile);
        if (!db) {
            const char* why = db.error().code == ErrorCode::NotFound ? "no such database file"
                              : db.error().code == ErrorCode::BadData ? "not a database file"
                                                                      : "cannot be read";
            return makeError(db.error().code, shown + ": " + why);
        }
        if (!db->hasTable(engine::kGridTable)) {
            return makeError(ErrorCode::NotFound,
                             shown + ": no table \"" + std::string(engine::kGridTable) + "\"");
        }
    }
    SiteSession session;
    session.m_databaseFile = databaseFile;
    session.m_grid = std::make_unique<engine::HazardGrid>(engine::loadHazardGrid(databaseFile));
    session.m_computer = std::make_unique<engine::SiteComputer>(*session.m_grid, databaseFile);
    return session;
}

SiteSession::SiteSession(SiteSession&&) noexcept = default;
SiteSession& SiteSession::operator=(SiteSession&&) noexcept = default;
SiteSession::~SiteSession() = default;

const catalogue::Catalogue& SiteSession::catalogue()
{
    if (!m_catalogue) {
        m_catalogue = std::make_unique<catalogue::Catalogue>(catalogue::loadCatalogue(m_databaseFile));
        indexMunicipalities();
    }
    return *m_catalogue;
}

void SiteSession::indexMunicipalities()
{
    m_lastWithText.clear();
    const catalogue::Catalogue& c = *m_catalogue;
    m_lastWithText.reserve(static_cast<std::size_t>(c.municipalityCount()));
    for (int i = 1; i <= c.municipalityCount(); ++i) {
        if (std::optional<std::string> text = catalogue::listText(c, i)) {
            m_lastWithText[std::move(*text)] = i; // a later row with the same text wins
        }
    }
}

Expected<ResolvedSite> SiteSession::chooseMunicipality(std::string_view listText)
{
    const catalogue::Catalogue& c = catalogue();
    const auto found = m_lastWithText.find(std::string(listText));
    if (found == m_lastWithText.end()) {
        return makeError(ErrorCode::NotFound,
                         "no municipality \"" + std::string(listText) + "\" in the catalogue");
    }
    // The same boxes as the window's choice, found through the index instead of a full scan.
    const catalogue::MunicipalityRow& m = c.Comuni[static_cast<std::size_t>(found->second)];
    ResolvedSite site;
    site.comune = std::string(listText);
    site.latitude = m.Latitudine;
    site.longitude = m.Longitudine;
    const int p = m.Provincia;
    if (p >= 1 && p <= c.provinceCount()) {
        site.province = c.Province[static_cast<std::size_t>(p)].Provincia;
    }
    for (int j = 1; j <= c.provinceCount(); ++j) {
        const catalogue::ProvinceRow& province = c.Province[static_cast<std::size_t>(j)];
        if (province.ID != p) {
            continue;
        }
        const double r = std::nearbyint(engine::numberFromText(province.Regione));
        if (r >= 1 && r <= c.regionCount()) {
            site.region = c.Regioni[static_cast<std::size_t>(r)].Regione;
        } else {
            site.region.clear();
        }
    }
    return site;
}

Expected<ResolvedSite> SiteSession::resolve(const SiteRequest& request)
{
    if (request.comune) {
        return chooseMunicipality(*request.comune);
    }
    ResolvedSite site;
    site.latitude = request.latitude.value_or(std::string());
    site.longitude = request.longitude.value_or(std::string());
    site.region = request.region;
    return site;
}

engine::SiteOutput SiteSession::compute(const ResolvedSite& site,
                                        std::string_view vn,
                                        std::string_view cu,
                                        std::string_view limitState)
{
    engine::SiteInput input;
    input.text1 = site.longitude;
    input.text2 = site.latitude;
    input.text15 = site.region;
    input.combo1 = std::string(vn);
    input.combo2 = std::string(cu);
    input.combo3 = std::string(limitState);
    return m_computer->Calcola(input);
}

} // namespace velmaro::cli
