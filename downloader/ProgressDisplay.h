#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velmaro::downloader {

// What one tick of the progress display sees.
struct ProgressInput
{
    std::optional<std::int64_t> measuredBytes; // S: size of the temporary file; none: unmeasurable
    std::int32_t expectedBytes = 0;            // E: the size reply; 0 when it held no number
    float elapsedSeconds = 0.0F;               // e: since the download request began
    bool minimized = false;
    QString product; // P
};

// The texts one tick writes; an empty optional leaves that control as it was.
struct ProgressTexts
{
    std::optional<QString> amount;    // Label3: "Scaricati 512 kB su 1024 kB, pari al 50%"
    std::optional<int> bar;           // ProgressBar1: the percentage, at most 100
    std::optional<QString> elapsed;   // Label5: "Tempo trascorso 12 secondi"
    std::optional<QString> remaining; // Label4: "Tempo rimanente 30 secondi"
    std::optional<QString> speed;     // Label6: "Velocità media download 85 kB/s"
    std::optional<QString> caption;   // the caption while minimized: "Velmaro, 42%"
};

// The arithmetic of the download progress display, free of widgets. Figures that would divide by
// zero or need an unmeasurable size are left out; the time lines come only on ticks at which the
// size differs from the last such tick (or cannot be measured: then only the elapsed time).
// Not thread-safe; one per window.
class ProgressDisplay
{
public:
    // One display update; remembers S as the last size when the time lines were written.
    ProgressTexts tick(const ProgressInput& input);
    // The size seen at the last tick that changed it; 0 at first.
    std::int64_t lastSize() const { return m_lastSize; }

private:
    std::int64_t m_lastSize = 0;
};

// The number of the two given whose magnitude is smaller; on equal magnitudes the second.
double Min(double first, double second);

// Whole-number texts of the display: `plain` is "-" and digits when negative, digits otherwise;
// `signedPlace` puts one blank before a number that is not negative. Both take floor(value).
QString plainText(double value);
QString signedPlaceText(double value);

// The number at the start of a size reply: blanks ignored, an optional sign and digits (a fraction
// rounds half to even); no number, or one outside 32 bits, gives 0.
std::int32_t sizeFromReply(const QString& reply);

} // namespace velmaro::downloader
