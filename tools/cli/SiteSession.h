#pragma once

#include "common/Expected.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmaro::cli {

struct CommandContext;
struct SiteRequest;

// A site as the window's boxes hold it before a computation.
struct ResolvedSite
{
    std::string comune;    // the list text it was chosen by, or empty for typed coordinates
    std::string latitude;  // decimal degrees, as stored or typed
    std::string longitude; // decimal degrees, as stored or typed
    std::string province;  // of the chosen municipality
    std::string region;    // of the chosen municipality
    engine::Datum datum = engine::Datum::Ed50; // of latitude and longitude
};

// Puts the boxes of `site` and the three list texts into `input` as the site computation reads
// them. Assigned, not built afresh: the texts' storage is reused from run to run.
void assignSiteInput(engine::SiteInput& input,
                     const ResolvedSite& site,
                     std::string_view vn,
                     std::string_view cu,
                     std::string_view limitState);

// The three list texts alone, for a run at the site `input` already holds.
void assignDesignSituation(engine::SiteInput& input,
                           std::string_view vn,
                           std::string_view cu,
                           std::string_view limitState);

// The grid, the catalogue and the site computation of one database file, as the window has them
// after start-up. Not thread-safe.
class SiteSession
{
public:
    // Loads the grid of `databaseFile`. Fails with a detail that names the file when it is
    // missing, is not a database or has no grid table. Move-only.
    static common::Expected<SiteSession> open(const std::filesystem::path& databaseFile);

    SiteSession(SiteSession&&) noexcept;
    SiteSession& operator=(SiteSession&&) noexcept;
    ~SiteSession();

    const std::filesystem::path& databaseFile() const { return m_databaseFile; }
    const engine::HazardGrid& grid() const { return *m_grid; }
    // The site computation over the grid and the values read with it.
    engine::SiteComputer& computer() { return *m_computer; }
    // Loaded on first use: from the session cache when it served the session, else the file.
    const catalogue::Catalogue& catalogue();
    // Builds the index of the list texts, for many choices (a batch), unless the session cache
    // already gave it.
    void indexMunicipalities();
    // ReadFailed, naming the file, when the catalogue holds no municipality.
    common::Expected<void> checkMunicipalities();

    // The boxes after picking the municipality whose list text is `listText`, as the window's
    // choice sets them (the last municipality with that text decides). NotFound when no
    // municipality carries the text; ReadFailed, naming the file, when the database has none.
    common::Expected<ResolvedSite> chooseMunicipality(std::string_view listText);
    // The same once the catalogue is loaded and holds municipalities (checkMunicipalities
    // succeeded): never loads, so threads may call it together while the session stays as it is.
    common::Expected<ResolvedSite> chooseLoadedMunicipality(std::string_view listText) const;

    // The boxes of a request: its municipality, or its typed coordinates and region.
    common::Expected<ResolvedSite> resolve(const SiteRequest& request);

    // One run of the site computation with the site's boxes and the three list texts.
    engine::SiteOutput compute(const ResolvedSite& site,
                               std::string_view vn,
                               std::string_view cu,
                               std::string_view limitState);

private:
    SiteSession() = default;

    std::filesystem::path m_databaseFile;
    std::unique_ptr<engine::HazardGrid> m_grid;
    std::unique_ptr<engine::SiteComputer> m_computer;
    std::unique_ptr<catalogue::Catalogue> m_catalogue;
    std::unique_ptr<catalogue::MunicipalityFinder> m_finder;
    // The catalogue's part of the session cache, read at the first catalogue() call.
    std::string_view m_cachedCatalogue;
    std::shared_ptr<const void> m_cacheBytes; // holds m_cachedCatalogue

    engine::SiteInput m_input;
};

// A session and the site of one request in it.
struct OpenedSite
{
    SiteSession session;
    ResolvedSite site;
};

// Opens the database of `request` and resolves its site, for spectrum, report, export, map. On a
// failure writes the message, sets `status` and returns none: kExitFailure when the database
// cannot be opened, kExitBadArguments when the site cannot be resolved.
std::optional<OpenedSite>
openRequestedSite(CommandContext& context, const SiteRequest& request, int& status);

} // namespace velmaro::cli
