/*
 * Draws the maps of one site into a picture file without showing a window. run validates the
 * options into a MapSurface, opens and computes the site, and makes sure that a GUI application
 * exists before it touches fonts or the renderer. The renderer then draws twice, first the empty
 * state and then the site, and its two pictures are saved singly or joined. The result goes
 * through a temporary file, so a failure at any step leaves an existing picture as it was.
 */
#include "tools/cli/MapCommand.h"

#include "velmaro/engine/Islands.h"
#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/MapImages.h"
#include "velmaro/maps/MapRenderer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "tools/cli/Arguments.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"

using namespace Qt::StringLiterals;

namespace velmaro::cli {

namespace {

constexpr double kWindowFontPoints = 8.0;

const std::string kHelp =
    std::string("Usage: velmaro-cli map (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
                "                   --out FILE [--map both|grid|local] [--dpi N] [--scale R]\n"
                "                   [--vn 10|50|100] [--cu I|II|III|IV] [--database PATH]\n"
                "\n"
                "Draws the maps of the Velmaro window for one site: the whole grid with the\n"
                "municipalities, the provincial capitals and the site, and the close-up of\n"
                "0.1 degree around the site with the four grid points used (blank when no grid\n"
                "point lies within 100 km), with the coastline and a scale bar. The picture's\n"
                "format follows the file's suffix (.png, .bmp, .jpg).\n"
                "Coastlines derived from GSHHG 2.3.7 (Wessel & Smith), LGPL-3.0-or-later.\n"
                "\n")
    + std::string(kSiteOptionsHelp) + std::string(kLimitStateOptionHelp)
    + "  --out FILE           picture to write; replaced only once complete\n"
      "  --map WHICH          both (default: side by side), grid or local\n"
      "  --dpi N              screen dots per inch that the twips are drawn at (default 96)\n"
      "  --scale R            device pixels per screen pixel, 1 to 4 (default 1; 2 for a\n"
      "                       sharp picture on a high-DPI screen)\n"
      "  --grid-size WxH      the whole-grid map's size in twips (default 3015x3135)\n"
      "  --local-size WxH     the local map's size in twips (default 6735x3855), as a\n"
      "                       resized window has them\n";

// "WxH" in twips, each side 300 to 60000 (a fifth of an inch to over a metre).
std::optional<maps::PictureSize> sizeIn(const std::string& text)
{
    // Splits at the first "x", lower case only: "3015x3135" has it at index 4, giving "3015" and
    // "3135". A further "x" would stay in the height text for numberOf to judge.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = numberOf(text.substr(0, x));
    const auto height = numberOf(text.substr(x + 1));
    // The size must be a whole number within the limits, both included: 300 passes, while 299 and
    // 300.5 do not. That also lets the casts to int below keep the exact value.
    const auto whole = [](const std::optional<double>& v) {
        return v && *v >= 300.0 && *v <= 60000.0 && std::floor(*v) == *v;
    };
    if (!whole(width) || !whole(height)) {
        return std::nullopt;
    }
    return maps::PictureSize{static_cast<int>(*width), static_cast<int>(*height)};
}

// Both limits are allowed values, so 48 and 600 pass for --dpi. An empty result covers text that
// is no number as well as one out of range; the caller writes the message for both.
std::optional<double> numberIn(const std::string& text, double min, double max)
{
    const std::optional<double> value = numberOf(text);
    if (!value || *value < min || *value > max) {
        return std::nullopt;
    }
    return value;
}

// Text needs a GUI application; the tool never shows a window, so the offscreen platform does
// (Windows: its own).
// False when the process already runs an application without one.
bool ensureGuiApplication()
{
    // Qt allows one application object per process, so an existing one is used if it is a GUI
    // application. A plain QCoreApplication cannot be upgraded, hence false.
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }
    // Qt keeps referring to argc and argv as long as the application lives, and may edit them when
    // it takes out its own options. They are therefore static and writable, not locals or
    // literals.
    static char name[] = "velmaro-cli";
#ifdef Q_OS_WIN
    // Windows' own platform works without showing a window (and is the one deployed).
    static int argc = 1;
    static char* argv[] = {name, nullptr};
#else
    // Counts the name, the option and its value; the null pointer that ends argv is not counted.
    static int argc = 3;
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
#endif
    // Static, so the application lasts beyond this call: the fonts and pictures used by run depend
    // on it. A later call finds it through instance() above.
    static const std::unique_ptr<QGuiApplication> app =
        std::make_unique<QGuiApplication>(argc, argv);
    return true;
}

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs = siteOptionSpecs();
    specs.push_back({"--out"});
    specs.push_back({"--map"});
    specs.push_back({"--dpi"});
    specs.push_back({"--scale"});
    specs.push_back({"--grid-size"});
    specs.push_back({"--local-size"});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    const auto out = parsed->value("--out");
    if (!out || out->empty()) {
        return failBadArguments(context, "--out FILE is needed");
    }
    // Once this check has passed, `which` has one of three values, and the choice of picture
    // further down relies on that.
    const std::string which = parsed->value("--map").value_or("both");
    if (which != "both" && which != "grid" && which != "local") {
        return failBadArguments(context, "--map \"" + which + "\" is not both, grid or local");
    }
    // Options that are not given leave the surface's own defaults in place.
    maps::MapSurface surface;
    if (const auto dpi = parsed->value("--dpi")) {
        const auto value = numberIn(*dpi, 48.0, 600.0);
        if (!value) {
            return failBadArguments(context,
                                    "--dpi \"" + *dpi + "\" is not a number from 48 to 600");
        }
        surface.dotsPerInch = *value;
    }
    if (const auto scale = parsed->value("--scale")) {
        const auto value = numberIn(*scale, 1.0, 4.0);
        if (!value) {
            return failBadArguments(context,
                                    "--scale \"" + *scale + "\" is not a number from 1 to 4");
        }
        surface.devicePixelRatio = *value;
    }
    // Each option is paired with a pointer to the surface's field it sets, so one loop checks both
    // sizes and writes straight into the surface.
    for (const auto& [option, size] : {std::pair{"--grid-size", &surface.picture1},
                                       std::pair{"--local-size", &surface.picture2}}) {
        if (const auto text = parsed->value(option)) {
            const auto value = sizeIn(*text);
            if (!value) {
                return failBadArguments(context, std::string(option) + " \"" + *text
                                                     + "\" is not WxH in twips (300 to 60000)");
            }
            *size = *value;
        }
    }
    const QString file = QString::fromUtf8(out->data(), static_cast<qsizetype>(out->size()));
    // The suffix is both the check and the format name used for saving. Lower case makes "MAP.PNG"
    // match "png", and only the part after the last dot counts, so "site.v2.png" is a PNG too. The
    // test comes early, so a name without a usable suffix fails before the database is opened.
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix)) {
        return failBadArguments(context, "--out \"" + *out + "\" has no picture suffix (.png)");
    }
    auto request = siteRequestFrom(*parsed, context.programFolder);
    if (!request) {
        return failBadArguments(context, request.error().detail);
    }
    int status = kExitOk;
    auto opened = openRequestedSite(context, *request, status);
    if (!opened) {
        return status;
    }
    // Both names refer into `opened`, which keeps the session alive while the drawing uses its
    // grid and catalogue. Since one computation is enough, the last requested limit state is
    // taken; the request must hold at least one, or back() has nothing to return.
    auto& [session, site] = *opened;
    // The maps do not depend on the limit state; the window draws after each computation.
    const engine::SiteOutput output =
        session.compute(site, request->vn, request->cu, request->limitStates.back());

    // Has to come before QGuiApplication::font() and any drawing of text. It waits until the site
    // is open, so bad options or an unreadable database never start a GUI application.
    if (!ensureGuiApplication()) {
        return failDatabase(context, "the maps cannot be drawn without a graphical application");
    }
    // The window's font: the default family at the 8 points its controls were laid out for.
    surface.font = QGuiApplication::font();
    surface.font.setPointSizeF(kWindowFontPoints);
    maps::MapRenderer renderer(surface);
    maps::MapView view;
    // An empty result stands for the state before any computation, in which no site is known yet.
    const engine::SiteResult none;
    const maps::Coastline coast = maps::loadCoastline(session.databaseFile());
    // As in the window: the start-up's drawing, then the one of the computation.
    renderer.Draw(view, {session.grid(), session.catalogue(), none, "", &coast});
    // Points into the session's own list of islands without copying; null when the computation did
    // not place the site on an island.
    const engine::Island* island =
        output.islandIndex ? &session.computer().islands().islands()[*output.islandIndex] : nullptr;
    renderer.Draw(view, {session.grid(), session.catalogue(), output.site, output.nearestCode,
                         &coast, nullptr, island});
    // picture1 is the whole grid and picture2 the close-up. The last branch can only mean "both",
    // as other words were refused above.
    QImage picture = which == "grid" ? renderer.picture1()
                     : which == "local"
                         ? renderer.picture2()
                         : maps::sideBySide(renderer.picture1(), renderer.picture2());
    // The text is attached to the image itself, so it must be set before saving. When no coastline
    // was loaded none is drawn, and no attribution is added.
    if (!coast.empty()) {
        // The coastline's licence asks for its attribution wherever it shows.
        picture.setText(u"Copyright"_s, QString::fromUtf8(maps::kCoastAttribution.data(),
                                                          maps::kCoastAttribution.size()));
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The
    // conditions run in order and stop at the first failure, so commit() is not reached after an
    // incomplete save. The format is passed explicitly because a device, unlike a file name, has
    // no suffix to derive it from.
    QSaveFile saved(file);
    if (!saved.open(QIODevice::WriteOnly) || !picture.save(&saved, suffix.constData())
        || !saved.commit()) {
        return failDatabase(context, "cannot write \"" + *out + "\"");
    }
    return kExitOk;
}

} // namespace

Command mapCommand()
{
    return Command{"map", "the whole-grid and local maps of one site, saved as a picture", kHelp,
                   &run};
}

} // namespace velmaro::cli
