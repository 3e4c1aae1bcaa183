#include "velmaro/maps/widgets/MapWidgetsPane.h"

#include "common/PathText.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/widgets/MapPicture.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace velmaro::maps::widgets {

namespace {

// A map widget filling the drawing area, so positions count from the area's inner corner.
MapPicture* fill(QWidget& area)
{
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new MapPicture(&area);
    layout->addWidget(picture);
    return picture;
}

} // namespace

MapWidgetsPane::MapWidgetsPane(QObject* parent)
    : QObject(parent)
{}

MapWidgetsPane::~MapWidgetsPane() = default;

void MapWidgetsPane::attach(window::SiteWindow& window, QWidget& picture1, QWidget& picture2)
{
    m_window = &window;
    m_picture1 = fill(picture1);
    m_picture2 = fill(picture2);
    m_renderer.setSurface(currentSurface());
    for (MapPicture* picture : {m_picture1.data(), m_picture2.data()}) {
        picture->setPicture(QImage(), std::nullopt, m_renderer.surface().dotsPerInch);
        const bool local = picture == m_picture2.data();
        connect(picture, &MapPicture::positionClicked, this,
                [this, local](double latDeg, double lonDeg) { startDrag(local, latDeg, lonDeg); });
        connect(picture, &MapPicture::positionDragged, this, &MapWidgetsPane::typeSite);
        connect(picture, &MapPicture::dragFinished, this, &MapWidgetsPane::finishDrag);
        // Queued: the picture asks from its paint and resize events.
        connect(picture, &MapPicture::surfaceChanged, this, &MapWidgetsPane::redrawForNewSurface,
                Qt::QueuedConnection);
    }
    connect(m_picture2, &MapPicture::wheelTurned, this, &MapWidgetsPane::zoomLocalMap);
    connect(m_picture2, &MapPicture::doubleClicked, this, &MapWidgetsPane::resetLocalMap);
    auto* reset = new QToolButton(m_picture2);
    reset->setObjectName(u"ResetLocalMap"_s);
    reset->setText(u"Vista iniziale"_s);
    reset->setToolTip(u"Torna alla zona di 0,1° intorno al sito"_s);
    reset->setAutoRaise(true);
    reset->hide();
    connect(reset, &QToolButton::clicked, this, &MapWidgetsPane::resetLocalMap);
    m_resetButton = reset;
}

MapSurface MapWidgetsPane::currentSurface() const
{
    MapSurface surface = surfaceFor(*m_picture1);
    // Until the window is laid out and shown its areas have no size of their own yet.
    const auto sizeOf = [&](const MapPicture& picture, PictureSize standard) {
        const QWidget* area = picture.parentWidget();
        return area != nullptr && area->isVisible()
                   ? areaTwips(area->size(), surface.dotsPerInch, standard)
                   : standard;
    };
    surface.picture1 = sizeOf(*m_picture1, kPicture1Size);
    surface.picture2 = sizeOf(*m_picture2, kPicture2Size);
    return surface;
}

void MapWidgetsPane::Draw(const window::SiteWindow& window)
{
    if (!m_picture1 || !m_picture2) {
        return;
    }
    m_lastWindow = &window;
    m_lastWindowWidget = m_picture1->window();
    m_renderer.setSurface(currentSurface());
    if (!m_coastLoaded) {
        // The window's database lies in the program folder; its coastline is read once.
        const QString database = window.programFolder() + u"/Database.mdb"_s;
        m_coast = loadCoastline(common::fsPath(database));
        m_coastLoaded = true;
    }
    const window::SiteState site = window.siteState();
    // A site outside the zoomed view brings the default window back.
    if (m_localZoom && !m_heldLocal) {
        const double twipsPerPixel = kTwipsPerInch / m_renderer.surface().dotsPerInch;
        const QSize area = m_renderer.surface().pixelSize(m_renderer.surface().picture2);
        const auto at = positionTwips(
            *m_localZoom, static_cast<double>(site.output.site.SiteLongitude) * 180.0 / engine::kPi,
            static_cast<double>(site.output.site.SiteLatitude) * 180.0 / engine::kPi);
        if (!at || at->x < 0 || at->y < 0 || at->x > area.width() * twipsPerPixel
            || at->y > area.height() * twipsPerPixel) {
            m_localZoom.reset();
        }
    }
    const MapView* localView = m_heldLocal ? &*m_heldLocal : m_localZoom ? &*m_localZoom : nullptr;
    m_viewBeforeLastDraw = m_view;
    m_renderer.Draw(m_view, {window.grid(), window.catalogue(), site.output.site,
                             site.output.nearestCode, &m_coast, localView, site.island});
    if (localView == nullptr && m_renderer.picture2View()) {
        m_defaultScale = m_renderer.picture2View()->DegPerTwip;
    }
    const double dpi = m_renderer.surface().dotsPerInch;
    m_picture1->setPicture(m_renderer.picture1(), m_renderer.picture1View(), dpi);
    m_picture2->setPicture(m_renderer.picture2(), m_renderer.picture2View(), dpi);
    if (m_resetButton) {
        m_resetButton->setVisible(m_localZoom.has_value());
        m_resetButton->adjustSize();
        m_resetButton->move(std::max(0, m_picture2->width() - m_resetButton->width() - 4), 4);
    }
}

void MapWidgetsPane::redraw()
{
    // The last Draw again, from the view it started from (a grid of one position keeps the
    // scale it finds there), so only the screen, sizes, font or the local view make a difference.
    if (m_lastWindow != nullptr && m_lastWindowWidget) {
        m_view = m_viewBeforeLastDraw;
        Draw(*m_lastWindow);
    }
}

void MapWidgetsPane::redrawForNewSurface()
{
    // Several pictures may ask for one change; the first redraw answers all of them.
    if (m_picture1 && !(currentSurface() == m_renderer.surface())) {
        redraw();
    } else if (m_picture1 && m_picture2) {
        const double dpi = m_renderer.surface().dotsPerInch;
        m_picture1->setPicture(m_renderer.picture1(), m_renderer.picture1View(), dpi);
        m_picture2->setPicture(m_renderer.picture2(), m_renderer.picture2View(), dpi);
    }
}

void MapWidgetsPane::startDrag(bool onLocalMap, double latDeg, double lonDeg)
{
    m_heldLocal.reset();
    if (onLocalMap) {
        m_heldLocal = m_renderer.picture2View();
    }
    typeSite(latDeg, lonDeg);
}

void MapWidgetsPane::finishDrag()
{
    if (m_heldLocal) {
        m_heldLocal.reset();
        redraw();
    }
}

void MapWidgetsPane::zoomLocalMap(QPoint position, double notches)
{
    const std::optional<MapView> shown = m_renderer.picture2View();
    if (!shown || m_heldLocal) {
        return;
    }
    const double twipsPerPixel = kTwipsPerInch / m_renderer.surface().dotsPerInch;
    MapView zoomed =
        zoomedAround(*shown, std::pow(kZoomPerNotch, notches), (position.x() + 0.5) * twipsPerPixel,
                     (position.y() + 0.5) * twipsPerPixel);
    if (m_defaultScale) {
        const double least = static_cast<double>(*m_defaultScale) / kMostZoomIn;
        const double most = static_cast<double>(*m_defaultScale) * kMostZoomOut;
        if (zoomed.DegPerTwip < least || zoomed.DegPerTwip > most) {
            return; // as far as it goes
        }
    }
    m_localZoom = zoomed;
    redraw();
}

void MapWidgetsPane::resetLocalMap()
{
    if (m_localZoom) {
        m_localZoom.reset();
        redraw();
    }
}

void MapWidgetsPane::typeSite(double latDeg, double lonDeg)
{
    // The maps lie in the grid's ED50; the boxes hold the datum the user chose.
    if (m_window != nullptr && m_window->siteState().input.datum == engine::Datum::Wgs84) {
        if (!m_datumConverter) {
            auto made = engine::DatumConverter::create();
            if (!made) {
                return; // no position can be typed that means the place clicked
            }
            m_datumConverter = std::move(*made);
        }
        const auto wgs84 = m_datumConverter->ed50ToWgs84({latDeg, lonDeg});
        if (!wgs84) {
            return;
        }
        latDeg = wgs84->latitude;
        lonDeg = wgs84->longitude;
    }
    if (m_window != nullptr) {
        m_window->typeSite(QString::fromStdString(coordinateText(latDeg)),
                           QString::fromStdString(coordinateText(lonDeg)));
    }
}

} // namespace velmaro::maps::widgets
