/*
 * Opens a database file as a session that finds municipalities and computes sites on it. A session
 * is filled either from the cache kept for this exact version of the database or from the database
 * itself, and in the second case the data is cached for later runs when possible. A request is
 * first resolved to coordinate texts, typed or taken from the catalogue, and then computed for one
 * limit state per call. The computer is built over the session's grid, so the two must stay
 * together.
 */
#include "tools/cli/SiteSession.h"

#include "common/Database.h"
#include "common/PathText.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/SpectralSource.h"

#include "tools/cli/Commands.h"
#include "tools/cli/SessionCache.h"
#include "tools/cli/SiteOptions.h"

namespace velmaro::cli {

using common::ErrorCode;
using common::Expected;
using common::makeError;

// The file's stamp is taken before its data is read and serves both as the key to the cached data
// and as the reference for the check before writing. Without a stamp or a cache folder the
// database is read directly and nothing is kept.
Expected<SiteSession> SiteSession::open(const std::filesystem::path& databaseFile)
{
    const std::string shown = common::pathText(databaseFile);
    std::error_code ec;
    if (std::filesystem::is_directory(databaseFile, ec)) {
        return makeError(ErrorCode::NotFound, shown + ": is a folder, not a database file");
    }
    SiteSession session;
    session.m_databaseFile = databaseFile;
    // A one-site call takes what an earlier run kept of this very version of the file.
    const std::optional<engine::FileStamp> before = engine::fileStampOf(databaseFile);
    const std::optional<std::filesystem::path> cacheFile = sessionCacheFile(databaseFile);
    if (before && cacheFile) {
        if (std::optional<SessionData> cached =
                readSessionCache(*cacheFile, databaseFile, *before)) {
            // The grid is moved first because the computer takes *m_grid. The cached search index
            // stays valid, being over the same heap object: its address changes neither when the
            // unique_ptr moves nor when the finished session is moved out.
            session.m_grid = std::move(cached->grid);
            session.m_computer = std::make_unique<engine::SiteComputer>(
                *session.m_grid,
                engine::SpectralSource::withReading(databaseFile, std::move(cached->values),
                                                    *before),
                std::move(cached->searchIndex));
            session.m_finder =
                std::make_unique<catalogue::MunicipalityFinder>(std::move(*cached->finder));
            // The catalogue stays undecoded here, and a choice made through the finder never needs
            // it. The view is valid only while m_cacheBytes is held, so both are handed over
            // together.
            session.m_cachedCatalogue = cached->catalogueBytes;
            session.m_cacheBytes = std::move(cached->keep);
            session.m_computer->useIslands(std::make_shared<const engine::IslandMap>(
                std::move(cached->islandGroups), std::move(cached->islands)));
            return session;
        }
    }
    {
        // The engine's loaders never fail, so the file is checked here first: a tool must say
        // when it has nothing to work on.
        Expected<common::Database> db = common::Database::open(databaseFile);
        if (!db) {
            const char* why = db.error().code == ErrorCode::NotFound  ? "no such database file"
                              : db.error().code == ErrorCode::BadData ? "not a database file"
                                                                      : "cannot be read";
            return makeError(db.error().code, shown + ": " + why);
        }
        if (!db->hasTable(engine::kGridTable)) {
            return makeError(ErrorCode::NotFound,
                             shown + ": no table \"" + std::string(engine::kGridTable) + "\"");
        }
    }
    // The points and their per-period values in one pass over the grid table.
    engine::LoadedGrid loaded = engine::loadGridWithValues(databaseFile);
    session.m_grid = std::make_unique<engine::HazardGrid>(std::move(loaded.grid));
    session.m_computer =
        std::make_unique<engine::SiteComputer>(*session.m_grid, std::move(loaded.source));
    if (before && cacheFile) {
        // Kept for the next run only when the file stayed the same through every reading.
        const Expected<const engine::GridValueTable*> values = session.m_computer->currentValues();
        // The catalogue and the finder are built now, even if this call needs neither, because the
        // cache has to hold them for later runs.
        const catalogue::Catalogue& municipalities = session.catalogue();
        session.indexMunicipalities();
        auto islands =
            std::make_shared<const engine::IslandMap>(engine::loadIslandMap(databaseFile));
        session.m_computer->useIslands(islands);
        // If the file changes between the grid and the island readings, the pieces may belong to
        // different versions, and a differing stamp keeps them from being written. A stamp that
        // can no longer be read compares unequal too, as `before` holds a value.
        if (values && engine::fileStampOf(databaseFile) == before) {
            writeSessionCache(*cacheFile, databaseFile, *before, *session.m_grid,
                              session.m_computer->searchIndex(), **values, municipalities,
                              *session.m_finder, *islands);
        }
    }
    return session;
}

SiteSession::SiteSession(SiteSession&&) noexcept = default;
SiteSession& SiteSession::operator=(SiteSession&&) noexcept = default;
SiteSession::~SiteSession() = default;

// Loads once and then returns the same object. When the cached bytes are not a whole catalogue,
// the database file is read instead. The bytes are released only after the reading, and the view
// into them is cleared at the same time.
const catalogue::Catalogue& SiteSession::catalogue()
{
    if (!m_catalogue) {
        // What the cache kept of this version of the file, or else the file itself.
        std::optional<catalogue::Catalogue> cached;
        if (m_cacheBytes) {
            cached = readCachedCatalogue(m_cachedCatalogue);
        }
        m_catalogue = std::make_unique<catalogue::Catalogue>(
            cached ? std::move(*cached) : catalogue::loadCatalogue(m_databaseFile));
        m_cachedCatalogue = {};
        m_cacheBytes.reset();
    }
    return *m_catalogue;
}

void SiteSession::indexMunicipalities()
{
    if (!m_finder) {
        m_finder = std::make_unique<catalogue::MunicipalityFinder>(catalogue());
    }
}

// Asks the finder first, which avoids loading the catalogue; otherwise catalogue() loads it, a
// side effect chooseLoadedMunicipality relies on. An empty list gives ReadFailed, not NotFound,
// which lets openRequestedSite tell a data problem from an unknown name.
Expected<void> SiteSession::checkMunicipalities()
{
    const std::int16_t count =
        m_finder ? m_finder->municipalityCount() : catalogue().municipalityCount();
    if (count == 0) {
        return makeError(ErrorCode::ReadFailed, common::pathText(m_databaseFile)
                                                    + ": no municipalities in \"Tabella comuni\"");
    }
    return {};
}

Expected<ResolvedSite> SiteSession::chooseMunicipality(std::string_view listText)
{
    if (Expected<void> present = checkMunicipalities(); !present) {
        return present.error();
    }
    return chooseLoadedMunicipality(listText);
}

// Needs m_finder or m_catalogue to be set already: it loads neither, and without an index it
// dereferences m_catalogue directly.
Expected<ResolvedSite> SiteSession::chooseLoadedMunicipality(std::string_view listText) const
{
    // Without an index (built for a batch or kept in the cache) a choice scans the list; both
    // give the same answers.
    catalogue::MunicipalityChoice choice =
        m_finder ? m_finder->choose(listText)
                 : catalogue::chooseMunicipality(*m_catalogue, listText);
    if (!choice.latitude) {
        return makeError(ErrorCode::NotFound,
                         "no municipality \"" + std::string(listText) + "\" in the catalogue");
    }
    ResolvedSite site;
    site.comune = std::string(listText);
    site.latitude = std::move(*choice.latitude);
    site.longitude = std::move(choice.longitude).value_or(std::string());
    site.province = std::move(choice.province);
    site.region = std::move(choice.region);
    return site;
}

// Typed coordinates succeed without being parsed and without touching the catalogue. For a
// municipality the datum is added here, because the catalogue choice does not set it.
Expected<ResolvedSite> SiteSession::resolve(const SiteRequest& request)
{
    if (request.comune) {
        Expected<ResolvedSite> chosen = chooseMunicipality(*request.comune);
        if (chosen) {
            chosen->datum = request.datum;
        }
        return chosen;
    }
    ResolvedSite site;
    site.datum = request.datum;
    site.latitude = request.latitude.value_or(std::string());
    site.longitude = request.longitude.value_or(std::string());
    site.region = request.region;
    return site;
}

void assignSiteInput(engine::SiteInput& input,
                     const ResolvedSite& site,
                     std::string_view vn,
                     std::string_view cu,
                     std::string_view limitState)
{
    input.longitudeText.assign(site.longitude);
    input.latitudeText.assign(site.latitude);
    input.regionText.assign(site.region);
    input.datum = site.datum;
    assignDesignSituation(input, vn, cu, limitState);
}

// Leaves the site texts and the datum in `input` alone, so one site can go through several
// situations without being assigned again.
void assignDesignSituation(engine::SiteInput& input,
                           std::string_view vn,
                           std::string_view cu,
                           std::string_view limitState)
{
    input.nominalLife.assign(vn);
    input.useClass.assign(cu);
    input.limitState.assign(limitState);
}

// m_input is reused between calls, which lets assign() keep the strings' storage. Calls on one
// session must therefore not overlap.
engine::SiteOutput SiteSession::compute(const ResolvedSite& site,
                                        std::string_view vn,
                                        std::string_view cu,
                                        std::string_view limitState)
{
    assignSiteInput(m_input, site, vn, cu, limitState);
    return m_computer->Calcola(m_input);
}

// `status` is written only on the failing paths, so the caller gives it a value beforehand.
std::optional<OpenedSite>
openRequestedSite(CommandContext& context, const SiteRequest& request, int& status)
{
    auto session = SiteSession::open(request.database);
    if (!session) {
        status = failDatabase(context, session.error().detail);
        return std::nullopt;
    }
    auto site = session->resolve(request);
    if (!site) {
        // An unknown municipality is the caller's mistake; a catalogue that cannot be read is the
        // data's.
        status = site.error().code == common::ErrorCode::NotFound
                     ? failBadArguments(context, site.error().detail)
                     : failDatabase(context, site.error().detail);
        return std::nullopt;
    }
    return OpenedSite{std::move(*session), std::move(*site)};
}

} // namespace velmaro::cli
