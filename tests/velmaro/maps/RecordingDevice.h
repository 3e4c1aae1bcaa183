#pragma once

#include <QColor>
#include <QPaintDevice>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

namespace velmaro::maps::test {

// A paint device that keeps the texts drawn on it instead of pixels, with where and in which
// colour: for checking labels without depending on how glyphs are rasterized.
class RecordingDevice final : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QPointF baseline; // left end of the baseline, logical pixels
        QColor colour;
    };

    RecordingDevice(int width, int height, double dotsPerInch);
    ~RecordingDevice() override;

    QPaintEngine* paintEngine() const override;
    const std::vector<Text>& texts() const;
    // The recorded texts equal to `text`.
    std::vector<Text> find(const QString& text) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    int m_width;
    int m_height;
    double m_dpi;
    std::unique_ptr<Engine> m_engine;
};

} // namespace velmaro::maps::test
