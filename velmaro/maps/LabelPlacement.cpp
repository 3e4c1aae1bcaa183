/*
 * Records which pixels of a picture are occupied, in three bit layers of the same shape: labels,
 * hard marks and all marks. Marks and taken labels are written by setBits; isFree asks anyBit
 * about the labels first and then about the layer the clearance names. Marks must be added before
 * the labels that should avoid them, since a placed label is not moved again.
 */
#include "velmaro/maps/LabelPlacement.h"

#include <algorithm>

namespace velmaro::maps {

// A negative size becomes 0. Rows are rounded up to whole words: a width of 100 takes (100 + 63) /
// 64 = 2 words. The second initializer reads m_size, so m_size must stay declared first.
LabelPlacement::LabelPlacement(QSize size)
    : m_size(size.expandedTo(QSize(0, 0)))
    , m_wordsPerRow((m_size.width() + 63) / 64)
{
    const std::size_t words =
        static_cast<std::size_t>(m_wordsPerRow) * static_cast<std::size_t>(m_size.height());
    m_labels.assign(words, 0);
    m_hardMarks.assign(words, 0);
    m_allMarks.assign(words, 0);
}

void LabelPlacement::setBits(Layer& layer, const QRect& rect)
{
    const QRect r = rect.intersected(QRect(QPoint(0, 0), m_size));
    if (r.isEmpty()) {
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::uint64_t* row = layer.data() + static_cast<std::ptrdiff_t>(y) * m_wordsPerRow;
        for (int x = r.left(); x <= r.right();) {
            const int bit = x % 64;
            const int count = std::min(64 - bit, r.right() - x + 1);
            // A full word is a case of its own because shifting 64 bits by 64 is undefined. Pixels
            // 60 to 69 take bits 60 to 63 of word 0, then bits 0 to 5 of word 1.
            const std::uint64_t mask =
                (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << bit;
            row[x / 64] |= mask;
            x += count;
        }
    }
}

// Does not clip as setBits does: `r` must lie inside the picture, which isFree checks before it
// calls.
bool LabelPlacement::anyBit(const Layer& layer, const QRect& r) const
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint64_t* row = layer.data() + static_cast<std::ptrdiff_t>(y) * m_wordsPerRow;
        for (int x = r.left(); x <= r.right();) {
            const int bit = x % 64;
            const int count = std::min(64 - bit, r.right() - x + 1);
            const std::uint64_t mask =
                (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << bit;
            if ((row[x / 64] & mask) != 0) {
                return true;
            }
            x += count;
        }
    }
    return false;
}

void LabelPlacement::addMark(const QRect& rect, bool hard)
{
    setBits(m_allMarks, rect);
    if (hard) {
        setBits(m_hardMarks, rect);
    }
}

bool LabelPlacement::isFree(const QRect& rect, Clearance clearance) const
{
    if (rect.isEmpty() || !QRect(QPoint(0, 0), m_size).contains(rect)) {
        return false;
    }
    if (anyBit(m_labels, rect)) {
        return false;
    }
    switch (clearance) {
    case Clearance::AllMarks:
        return !anyBit(m_allMarks, rect);
    case Clearance::HardMarks:
        return !anyBit(m_hardMarks, rect);
    case Clearance::LabelsOnly:
        return true;
    }
    return true;
}

void LabelPlacement::take(const QRect& rect)
{
    setBits(m_labels, rect);
    m_placed.push_back(rect);
}

std::optional<std::size_t> LabelPlacement::place(std::span<const QRect> candidates,
                                                 Clearance clearance)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (isFree(candidates[i], clearance)) {
            take(candidates[i]);
            return i;
        }
    }
    return std::nullopt;
}

} // namespace velmaro::maps
