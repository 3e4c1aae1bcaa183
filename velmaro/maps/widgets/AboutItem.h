#pragma once

#include <QString>

namespace velmaro::window {
class SiteWindow;
}

namespace velmaro::maps::widgets {

// The text of "Informazioni su Velmaro": the program's version and where the data drawn on the
// maps come from, with the coastline's attribution its licence asks for.
QString aboutText();

// Adds "Informazioni su Velmaro" to the "?" menu of `window`; choosing it shows aboutText() in
// an information box through the window's Dialogs. The window owns the item.
void addAboutItem(window::SiteWindow& window);

} // namespace velmaro::maps::widgets
