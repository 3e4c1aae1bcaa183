#pragma once

#include "velmaro/engine/LimitStates.h"
#include "velmaro/window/SiteState.h"

#include <QString>

#include <array>

class QLocale;

namespace velmaro::window {

// What "Copia valori" puts on the clipboard: the site (municipality, province, region,
// coordinates), the design situation (VN, class of use, VR, chosen limit state) and the four limit
// states with PVR, TR, ag [g], F0 and Tc* [s], as lines of tab-separated cells that a spreadsheet
// pastes into rows and columns. Numbers carry `locale`'s decimal mark (a comma for Italian), so
// the spreadsheet of that locale reads them as numbers; empty values give empty cells.
QString copiedValuesText(const SiteState& site,
                         const std::array<engine::LimitStateTexts, 4>& states,
                         const QLocale& locale);

} // namespace velmaro::window
