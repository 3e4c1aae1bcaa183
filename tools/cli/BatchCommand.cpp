#include "tools/cli/BatchCommand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "tools/cli/Arguments.h"
#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"
#include "tools/dbbuild/CsvReader.h"

namespace velmaro::cli {

namespace {

const std::string kHelp =
    "Usage: velmaro-cli batch [FILE] [--database PATH] [--format csv|jsonl|table]\n"
    "\n"
    "Computes many sites: reads a CSV file (RFC 4180, UTF-8, with a header line), or standard\n"
    "input when FILE is \"-\" or left out, and writes one result per row. The header names the\n"
    "columns, in any order:\n"
    "  lat,lon,vn,cu,limit_state[,region]   sites by coordinates\n"
    "  comune,vn,cu,limit_state             sites by municipality (\"L'Aquila (AQ)\")\n"
    "Fields are taken as written; quote a field to keep blanks (\"I \" is class I, and so is I).\n"
    "An empty vn, cu or limit_state means nothing is chosen in that list, as in the window.\n"
    "A bad row gives a result with its \"error\" text and the other rows go on; the exit\n"
    "status is then 3.\n"
    "\n"
    "  --database PATH   database file (default: Database.mdb beside the program)\n"
    "  --format FORMAT   csv (default), jsonl or table\n";

enum Field { kLat, kLon, kRegion, kComune, kVn, kCu, kLimitState, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "lat", "lon", "region", "comune", "vn", "cu", "limit_state"};
// A bad row's result echoes each input column under the key of the same name.
static_assert(std::all_of(kFieldNames.begin(), kFieldNames.end(), [](std::string_view name) {
    return resultKeyIndex(name) < kResultKeys.size();
}));

struct Layout
{
    std::array<int, kFieldCount> position{-1, -1, -1, -1, -1, -1, -1};
    bool byMunicipality = false;
    std::size_t fieldCount = 0;
};

common::Expected<Layout> layoutOf(const tools::CsvRecord& header)
{
    const auto bad = [](std::string reason) {
        return common::makeError(common::ErrorCode::InvalidArgument,
                                 "input header: " + std::move(reason));
    };
    Layout layout;
    layout.fieldCount = header.size();
    for (std::size_t f = 0; f < header.size(); ++f) {
        const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), header[f]);
        if (known == kFieldNames.end()) {
            return bad("unknown column \"" + std::string(header[f]) + "\"");
        }
        int& position = layout.position[static_cast<std::size_t>(known - kFieldNames.begin())];
        if (position >= 0) {
            return bad("column \"" + std::string(header[f]) + "\" appears twice");
        }
        position = static_cast<int>(f);
    }
    const auto has = [&](Field f) {
        return layout.position[f] >= 0;
    };
    layout.byMunicipality = has(kComune);
    if (layout.byMunicipality && (has(kLat) || has(kLon) || has(kRegion))) {
        return bad("give either comune or lat,lon[,region], not both");
    }
    if (!layout.byMunicipality && !(has(kLat) && has(kLon))) {
        return bad("needs lat,lon,vn,cu,limit_state[,region] or comune,vn,cu,limit_state");
    }
    for (Field f : {kVn, kCu, kLimitState}) {
        if (!has(f)) {
            return bad("missing column \"" + std::string(kFieldNames[f]) + "\"");
        }
    }
    return layout;
}

class BatchRun
{
public:
    BatchRun(SiteSession& session, ResultWriter& writer)
        : m_session(session)
        , m_writer(writer)
    {}

    // One data row; false when it gave no result.
    bool row(int number, const Layout& layout, const tools::CsvRecord& record)
    {
        const auto field = [&](Field f) {
            const auto at = static_cast<std::size_t>(layout.position[f]);
            return layout.position[f] < 0 || at >= record.size() ? std::string_view() : record[at];
        };
        // A bad row's result still shows what the row said, as far as it said it.
        const auto fail = [&](std::string_view reason) {
            ResultRecord r = errorRecord(number, reason);
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                r[resultKeyIndex(kFieldNames[f])] = std::string(field(static_cast<Field>(f)));
            }
            m_writer.write(r);
            return false;
        };
        if (record.size() != layout.fieldCount) {
            return fail("line " + std::to_string(record.line(0)) + ": "
                        + std::to_string(record.size()) + " fields, the header has "
                        + std::to_string(layout.fieldCount));
        }
        const auto vn = nominalLifeItem(field(kVn));
        if (!vn) {
            return fail("vn \"" + std::string(field(kVn)) + "\" is not 10, 50 or 100");
        }
        const auto cu = classOfUseItem(field(kCu));
        if (!cu) {
            return fail("cu \"" + std::string(field(kCu)) + "\" is not I, II, III or IV");
        }
        const auto limitState = limitStateItem(field(kLimitState));
        if (!limitState) {
            return fail("limit_state \"" + std::string(field(kLimitState))
                        + "\" is not SLO, SLD, SLV or SLC");
        }
        if (layout.byMunicipality) {
            const std::string_view comune = field(kComune);
            if (m_lastComune != comune || !m_lastSite) {
                m_lastComune = std::string(comune);
                auto chosen = m_session.chooseMunicipality(comune);
                if (!chosen) {
                    m_lastSite.reset();
                    return fail(chosen.error().detail);
                }
                m_lastSite = std::move(chosen.value());
            }
        } else {
            if (!m_lastSite) {
                m_lastSite.emplace();
            }
            m_lastSite->latitude.assign(field(kLat));
            m_lastSite->longitude.assign(field(kLon));
            m_lastSite->region.assign(field(kRegion));
        }
        const engine::SiteOutput output = m_session.compute(*m_lastSite, *vn, *cu, *limitState);
        char rowText[16];
        const auto end = std::to_chars(rowText, rowText + sizeof rowText, number).ptr;
        const std::string note = engine::emptyResultNote(output);
        const std::string error = databaseErrorText(output);
        m_writer.write(
            resultFields(std::string_view(rowText, static_cast<std::size_t>(end - rowText)),
                         *m_lastSite, *vn, *cu, *limitState, output, note, error));
        return !output.databaseError;
    }

    bool fail(int number, std::string_view reason)
    {
        m_writer.write(errorRecord(number, reason));
        return false;
    }

private:
    SiteSession& m_session;
    ResultWriter& m_writer;
    std::string m_lastComune;
    std::optional<ResolvedSite> m_lastSite; // rows of one municipality follow each other
};

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs{{"--database"}, {"--format"}};
    auto parsed = parseArguments(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    if (parsed->positionals().size() > 1) {
        return failBadArguments(context, "give one input file at most");
    }
    OutputFormat format = OutputFormat::Csv;
    if (const auto text = parsed->value("--format")) {
        const auto chosen = outputFormatFromText(*text);
        if (!chosen) {
            return failBadArguments(context,
                                    "--format \"" + *text + "\" is not csv, jsonl or table");
        }
        format = *chosen;
    }
    const auto database = databaseFileFrom(*parsed, context.programFolder);
    if (!database) {
        return failBadArguments(context, database.error().detail);
    }

    std::filebuf file;
    std::streambuf* input = context.in.rdbuf();
    std::string inputName = "standard input";
    if (!parsed->positionals().empty() && parsed->positionals().front() != "-") {
        inputName = parsed->positionals().front();
        std::error_code ec;
        if (std::filesystem::is_directory(inputName, ec)
            || file.open(inputName, std::ios::in | std::ios::binary) == nullptr) {
            return failBadArguments(context, inputName + ": cannot be read");
        }
        input = &file;
    }
    tools::CsvReader reader(*input);
    tools::CsvRecord record;
    auto header = reader.next(record);
    if (!header) {
        return failBadArguments(context, inputName + ":" + header.error().detail);
    }
    if (!header.value()) {
        return failBadArguments(context, inputName + ": empty; a header line is needed");
    }
    auto layout = layoutOf(record);
    if (!layout) {
        return failBadArguments(context, inputName + ": " + layout.error().detail);
    }

    auto session = SiteSession::open(*database);
    if (!session) {
        return failDatabase(context, session.error().detail);
    }
    if (layout->byMunicipality) {
        if (const auto present = session->checkMunicipalities(); !present) {
            return failDatabase(context, present.error().detail);
        }
    }
    ResultWriter writer(context.out, format, true);
    BatchRun batch(*session, writer);
    int badRows = 0;
    int number = 1;
    for (;; ++number) {
        auto more = reader.next(record);
        if (!more) {
            // Past broken quoting the rows cannot be told apart any more.
            batch.fail(number, inputName + ":" + more.error().detail + "; reading stopped");
            ++badRows;
            break;
        }
        if (!more.value()) {
            break;
        }
        if (!batch.row(number, *layout, record)) {
            ++badRows;
        }
    }
    writer.finish();
    if (badRows > 0) {
        context.err << "velmaro-cli: " << badRows << " bad row(s) in " << inputName
                    << "; see the \"error\" of their results\n";
    }
    return badRows == 0 ? kExitOk : kExitBadRows;
}

} // namespace

Command batchCommand()
{
    return Command{"batch", "many sites from a CSV file or standard input", kHelp, &run};
}

} // namespace velmaro::cli
