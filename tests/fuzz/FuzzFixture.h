#pragma once

#include "tests/support/db/FixtureDatabase.h"

namespace velmaro::fuzz {

// A small valid data set: two regions, one of them Sardegna, a municipality without coordinates
// whose name holds a comma, and four grid points around L'Aquila.
inline test_support::FixtureData smallFixtureData()
{
    test_support::FixtureData data;
    data.regions = {{"Abruzzo"}, {"Sardegna"}};
    data.provinces = {{"L'Aquila", "AQ", 1}, {"Cagliari", "CA", 2}};
    data.municipalities = {{"L'Aquila", "42.354", "13.392", 1},
                           {"Cagliari", "39.223", "9.121", 2},
                           {"Senza, coordinate", "", "", 1}};
    data.grid = {{13111, "13.392", "42.354", test_support::risingValues(2.6, 2.3, 0.3)},
                 {13112, "13.44", "42.354", test_support::risingValues(2.5, 2.4, 0.31)},
                 {13333, "13.392", "42.40", test_support::flatValues(2.4, 2.35, 0.32)},
                 {13334, "13.44", "42.40", test_support::flatValues(2.3, 2.36, 0.33)}};
    return data;
}

} // namespace velmaro::fuzz
