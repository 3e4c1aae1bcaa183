#pragma once

#include "common/Expected.h"

#include <array>
#include <string_view>
#include <vector>

namespace velmaro::test_support {

// The columns of a spectra CSV read back: the periods and, per limit state, the five ordinates.
struct SpectrumColumns
{
    std::vector<double> periods;
    struct Ordinates
    {
        std::vector<double> Se, Sve, SDe, Sd, Svd;
    };
    std::array<Ordinates, 4> states;
};

// Reads what spectra::spectraCsv wrote ("\n" or "\r\n" line ends). Fails with BadData, naming
// the line, when the header differs or a line does not hold 21 numbers.
common::Expected<SpectrumColumns> readSpectraCsv(std::string_view text);

} // namespace velmaro::test_support
