/*
 * Converts positions between ED50 and WGS84 through one PROJ operation, and maps the datum names
 * to and from text. `DatumConverter::create` builds the PROJ context and the operation, and gives
 * a converter only when both exist. The two public conversions differ just in the direction they
 * pass to `convert`, which reuses that operation and turns a PROJ failure into an error value.
 */
#include "velmaro/engine/Datum.h"

#include <array>
#include <charconv>
#include <cmath>
#include <proj.h>

namespace velmaro::engine {

std::optional<Datum> datumFromText(std::string_view text)
{
    // The match is exact, so "wgs84" in small letters gives no datum.
    if (text == "ED50") {
        return Datum::Ed50;
    }
    if (text == "WGS84") {
        return Datum::Wgs84;
    }
    return std::nullopt;
}

std::string_view datumText(Datum datum)
{
    return datum == Datum::Wgs84 ? "WGS84" : "ED50";
}

struct DatumConverter::Proj
{
    PJ_CONTEXT* context = nullptr;
    PJ* operation = nullptr;

    ~Proj()
    {
        // The operation was made in the context, so it goes first. Either pointer may be null when
        // `create` gives up halfway.
        if (operation != nullptr) {
            proj_destroy(operation);
        }
        if (context != nullptr) {
            proj_context_destroy(context);
        }
    }
};

DatumConverter::DatumConverter(std::unique_ptr<Proj> proj)
    : m_proj(std::move(proj))
{}

// Defined here, where `Proj` is complete; the header only declares it, and unique_ptr can't delete
// an incomplete type.
DatumConverter::~DatumConverter() = default;

common::Expected<std::unique_ptr<DatumConverter>> DatumConverter::create()
{
    auto proj = std::make_unique<Proj>();
    proj->context = proj_context_create();
    if (proj->context == nullptr) {
        return common::makeError(common::ErrorCode::NotFound, "PROJ gives no context");
    }
    // Messages go into the error value, not to standard error.
    proj_log_level(proj->context, PJ_LOG_NONE);
    proj->operation = proj_create_from_database(proj->context, "EPSG", "1133",
                                                PJ_CATEGORY_COORDINATE_OPERATION, 0, nullptr);
    if (proj->operation == nullptr) {
        const int error = proj_context_errno(proj->context);
        const char* reason = proj_context_errno_string(proj->context, error);
        // The reason is copied into a string before the return destroys `proj`, and with it the
        // context.
        return common::makeError(common::ErrorCode::NotFound,
                                 std::string("PROJ cannot make EPSG:1133: ")
                                     + (reason != nullptr ? reason : "unknown reason"));
    }
    // The constructor is private, so make_unique can't call it.
    return std::unique_ptr<DatumConverter>(new DatumConverter(std::move(proj)));
}

common::Expected<GeoDegrees> DatumConverter::wgs84ToEd50(GeoDegrees wgs84) const
{
    return convert(wgs84, false);
}

common::Expected<GeoDegrees> DatumConverter::ed50ToWgs84(GeoDegrees ed50) const
{
    return convert(ed50, true);
}

common::Expected<GeoDegrees> DatumConverter::convert(GeoDegrees position, bool forward) const
{
    // The operation's axes are latitude, longitude in degrees, from ED50 to WGS84.
    PJ_COORD in = proj_coord(position.latitude, position.longitude, 0.0, 0.0);
    // PROJ keeps the error number on the operation; without the reset an earlier failure could
    // make a good position look bad.
    proj_errno_reset(m_proj->operation);
    const PJ_COORD out = proj_trans(m_proj->operation, forward ? PJ_FWD : PJ_INV, in);
    if (proj_errno(m_proj->operation) != 0 || !std::isfinite(out.v[0])
        || !std::isfinite(out.v[1])) {
        return common::makeError(common::ErrorCode::BadData, "PROJ cannot convert the position");
    }
    return GeoDegrees{out.v[0], out.v[1]};
}

std::string convertedDegreesText(double degrees)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees,
                                      std::chars_format::fixed, 6);
    // to_chars writes no closing NUL, so the length comes from its end pointer. "-180.000000", the
    // longest text for a longitude, takes 11 of the 64 characters.
    return std::string(buffer.data(), result.ptr);
}

} // namespace velmaro::engine
