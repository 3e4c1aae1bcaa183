#pragma once

#include "common/Expected.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmaro::engine {

// The datum typed coordinates are given in. The grid's coordinates are ED50.
enum class Datum { Ed50, Wgs84 };

// "ED50" or "WGS84" (the texts of "Settings.ini" and --datum); none for any other text.
std::optional<Datum> datumFromText(std::string_view text);
// "ED50" or "WGS84".
std::string_view datumText(Datum datum);

// A position in decimal degrees.
struct GeoDegrees
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// WGS84 to ED50 by the EPSG operation 1133 "ED50 to WGS 84 (1)" run backwards, named explicitly
// so the same operation is used everywhere (PROJ's own choice would vary with the place). Needs
// PROJ's database (proj-data). Not thread-safe: one converter per thread.
class DatumConverter
{
public:
    // A converter; NotFound, with PROJ's reason, when PROJ cannot make the operation.
    static common::Expected<std::unique_ptr<DatumConverter>> create();
    ~DatumConverter();
    DatumConverter(const DatumConverter&) = delete;
    DatumConverter& operator=(const DatumConverter&) = delete;

    // The ED50 position of a WGS84 one; BadData when PROJ cannot convert it.
    common::Expected<GeoDegrees> wgs84ToEd50(GeoDegrees wgs84) const;
    // The WGS84 position of an ED50 one (the operation forwards); BadData as above.
    common::Expected<GeoDegrees> ed50ToWgs84(GeoDegrees ed50) const;

private:
    struct Proj;
    explicit DatumConverter(std::unique_ptr<Proj> proj);
    common::Expected<GeoDegrees> convert(GeoDegrees position, bool forward) const;
    std::unique_ptr<Proj> m_proj;
};

// A coordinate as the datum line writes it: six decimals, "." as the mark ("42.354973").
std::string convertedDegreesText(double degrees);

} // namespace velmaro::engine
