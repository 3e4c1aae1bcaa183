#include "velmaro/maps/widgets/MapWidgetsPane.h"

#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/widgets/MapPicture.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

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

void MapWidgetsPane::attach(QWidget& picture1, QWidget& picture2)
{
    m_picture1 = fill(picture1);
    m_picture2 = fill(picture2);
    m_renderer.setSurface(surfaceFor(*m_picture1));
    for (MapPicture* picture : {m_picture1.data(), m_picture2.data()}) {
        picture->setPicture(QImage(), std::nullopt, m_renderer.surface().dotsPerInch);
        connect(picture, &MapPicture::positionClicked, this, &MapWidgetsPane::typeSite);
        // Queued: the picture asks from its paint event.
        connect(picture, &MapPicture::surfaceChanged, this, &MapWidgetsPane::redrawForNewSurface,
                Qt::QueuedConnection);
    }
}

void MapWidgetsPane::Draw(const window::SiteWindow& window)
{
    if (!m_picture1 || !m_picture2) {
        return;
    }
    m_lastWindow = &window;
    m_lastWindowWidget = m_picture1->window();
    m_renderer.setSurface(surfaceFor(*m_picture1));
    if (!m_coastLoaded) {
        // The window's database lies in the program folder; its coastline is read once.
        const QString database = window.programFolder() + u"/Database.mdb"_s;
        m_coast = loadCoastline(std::filesystem::path(database.toStdU16String()));
        m_coastLoaded = true;
    }
    const window::SiteState site = window.siteState();
    m_viewBeforeLastDraw = m_view;
    m_renderer.Draw(m_view, {window.grid(), window.catalogue(), site.output.site,
                             site.output.nearestCode, &m_coast});
    const double dpi = m_renderer.surface().dotsPerInch;
    m_picture1->setPicture(m_renderer.picture1(), m_renderer.picture1View(), dpi);
    m_picture2->setPicture(m_renderer.picture2(), m_renderer.picture2View(), dpi);
}

void MapWidgetsPane::redrawForNewSurface()
{
    // The last Draw again, from the view it started from (a grid of one position keeps the
    // scale it finds there), so only the screen, ratio or font make a difference.
    if (m_lastWindow != nullptr && m_lastWindowWidget) {
        m_view = m_viewBeforeLastDraw;
        Draw(*m_lastWindow);
    }
}

QLineEdit* MapWidgetsPane::box(const char* objectName) const
{
    if (!m_picture1) {
        return nullptr;
    }
    return m_picture1->window()->findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

void MapWidgetsPane::typeSite(double latDeg, double lonDeg)
{
    QLineEdit* latitude = box("Text2");
    QLineEdit* longitude = box("Text1");
    if (latitude == nullptr || longitude == nullptr || latitude->isReadOnly()
        || longitude->isReadOnly()) {
        return;
    }
    const QString latText = QString::fromStdString(coordinateText(latDeg));
    const QString lonText = QString::fromStdString(coordinateText(lonDeg));
    latitude->setText(latText);
    emit latitude->textEdited(latText);
    longitude->setText(lonText);
    emit longitude->textEdited(lonText);
    // The window computes the site when a key is released in a coordinate box.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    QCoreApplication::sendEvent(longitude, &release);
}

} // namespace velmaro::maps::widgets
