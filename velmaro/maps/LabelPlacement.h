#pragma once

#include <QRect>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmaro::maps {

// Which labels a candidate position must keep clear of, besides the labels placed before it
// and the picture's edges.
enum class Clearance {
    AllMarks,  // every mark: crosses, dots, the site, the scale bar
    HardMarks, // the marks that must stay visible: the red ones, the dots and the scale bar
    LabelsOnly // only the labels placed before
};

// Places text rectangles on a picture one after another so that no two overlap and none leaves
// the picture: the first label placed keeps its place, a later one takes the first of its
// candidate positions that is free or is dropped. Marks (the pixels of crosses and dots) can be
// kept clear too. Positions and sizes are logical pixels of a picture of `size`; the occupied
// pixels are kept as bit rows, so a test costs a few words per row of the rectangle, however
// many marks and labels there are. Not thread-safe.
class LabelPlacement
{
public:
    explicit LabelPlacement(QSize size);

    QSize size() const { return m_size; }

    // Marks the pixels of `rect` (clipped to the picture) as a mark; `hard` ones are also kept
    // clear by Clearance::HardMarks.
    void addMark(const QRect& rect, bool hard);

    // The first candidate that lies wholly inside the picture and meets no label placed before
    // and no mark of the given clearance; it is then taken. Nothing when none is free.
    std::optional<std::size_t> place(std::span<const QRect> candidates, Clearance clearance);

    // True when `rect` lies wholly inside the picture and meets nothing of the given clearance.
    bool isFree(const QRect& rect, Clearance clearance) const;
    // Takes `rect` as a placed label whether or not it is free.
    void take(const QRect& rect);

    // Every label placed, in placing order.
    const std::vector<QRect>& placed() const { return m_placed; }

private:
    using Layer = std::vector<std::uint64_t>;
    void setBits(Layer& layer, const QRect& rect);
    bool anyBit(const Layer& layer, const QRect& rect) const;

    QSize m_size;
    int m_wordsPerRow = 0;
    Layer m_labels;
    Layer m_hardMarks;
    Layer m_allMarks;
    std::vector<QRect> m_placed;
};

} // namespace velmaro::maps
