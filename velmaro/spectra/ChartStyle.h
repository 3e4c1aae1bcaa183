#pragma once

#include "velmaro/spectra/Spectrum.h"

#include <cstdint>

namespace velmaro::spectra {

// The colour of a limit state's curves as 0xRRGGBB, the same in the spectra window, the report
// and the workbook's chart. Elastic spectra are drawn solid, design spectra dashed.
constexpr std::uint32_t limitStateRgb(LimitState state)
{
    switch (state) {
    case LimitState::SLO:
        return 0x2e8b57;
    case LimitState::SLD:
        return 0x1f5fbf;
    case LimitState::SLV:
        return 0xe07b00;
    case LimitState::SLC:
        return 0xc01c28;
    }
    return 0x000000;
}

} // namespace velmaro::spectra
