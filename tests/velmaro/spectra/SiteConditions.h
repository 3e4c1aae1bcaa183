#pragma once

#include "velmaro/spectra/Spectrum.h"

#include <optional>

namespace velmaro::spectra::fixture {

// The site conditions of a test case, with level ground and no relief height unless given.
inline SiteConditions siteOn(SoilCategory soil,
                             TopographyCategory topography = TopographyCategory::T1,
                             std::optional<double> relativeHeight = std::nullopt)
{
    SiteConditions conditions;
    conditions.soil = soil;
    conditions.topography = topography;
    conditions.relativeHeight = relativeHeight;
    return conditions;
}

} // namespace velmaro::spectra::fixture
