/*
 * A QPainter opened on the device sends its work to a paint engine that ignores shapes and images
 * but keeps each text item with its mapped baseline and the latest pen colour. QPainter passes on
 * state changes before the text they apply to, and the engine relies on that order. The device
 * owns the engine, so records pile up across painters until the device is destroyed.
 */
#include "tests/velmaro/maps/RecordingDevice.h"

#include <QPaintEngine>
#include <QTextItem>

#include <cmath>

namespace velmaro::maps::test {

class RecordingDevice::Engine final : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating transforms, so points arrive
    // untransformed and drawTextItem has to map them itself.
    Engine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& newState) override
    {
        // Updates carry only what changed: a part not flagged dirty keeps its last value.
        if (newState.state() & QPaintEngine::DirtyPen) {
            m_colour = newState.pen().color();
        }
        if (newState.state() & QPaintEngine::DirtyTransform) {
            m_transform = newState.transform();
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {}
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        texts.push_back({textItem.text(), m_transform.map(p), m_colour});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordingDevice::Text> texts;

private:
    QColor m_colour;
    QTransform m_transform;
};

RecordingDevice::RecordingDevice(int width, int height, double dotsPerInch)
    : m_width(width)
    , m_height(height)
    , m_dpi(dotsPerInch)
    , m_engine(std::make_unique<Engine>())
{}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine* RecordingDevice::paintEngine() const
{
    return m_engine.get();
}

const std::vector<RecordingDevice::Text>& RecordingDevice::texts() const
{
    return m_engine->texts;
}

// Returns copies in drawing order, which later drawing leaves intact; the match is exact and
// case-sensitive, and no match gives an empty vector.
std::vector<RecordingDevice::Text> RecordingDevice::find(const QString& text) const
{
    std::vector<Text> found;
    for (const Text& t : m_engine->texts) {
        if (t.text == text) {
            found.push_back(t);
        }
    }
    return found;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    const int dpi = static_cast<int>(std::lround(m_dpi));
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // Uses the unrounded resolution and truncates: 800 dots at 96 dpi are 211.67 mm, reported
        // as 211.
        return static_cast<int>(m_width * 25.4 / m_dpi);
    case PdmHeightMM:
        return static_cast<int>(m_height * 25.4 / m_dpi);
    case PdmNumColors:
        return 1 << 24;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this metric by the same scale, so the ratio it reads is 1.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

} // namespace velmaro::maps::test
