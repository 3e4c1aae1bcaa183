#pragma once

#include "common/Expected.h"
#include "velmaro/spectra/report/ReportData.h"

#include <filesystem>

namespace velmaro::spectra {

// Writes the report "Relazione" as an A4 PDF: the project data, the site (municipality, or typed
// coordinates, with the datum), the two maps when the data has them, the design situation (h/H
// only where the topography uses it), the four grid points with their distances, weights and
// tabulated values, the site's values for the four limit states, the spectra chart and table of
// the chosen component, the program version and the database checksum (also at the foot of every
// page, with "Pagina n di m"). The file appears complete or not at all:
// WriteFailed when it cannot be written, and an existing file is then left as it was. Needs a
// QGuiApplication (fonts); call on the thread that owns it.
common::Expected<void> writeRelazione(const ReportData& data, const std::filesystem::path& pdfFile);

} // namespace velmaro::spectra
