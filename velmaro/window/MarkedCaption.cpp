/*
 * Composes a caption from one full-size label and smaller labels placed over it. Adding a mark or
 * changing the font runs arrange(), which positions all labels again and stores the size that
 * sizeHint() reports to the layout.
 */
#include "velmaro/window/MarkedCaption.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace velmaro::window {

namespace {
constexpr double kMarkScale = 0.72;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Mouse events pass through the labels to the widget beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

MarkedCaption::MarkedCaption(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_caption(plainLabel(caption, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    arrange();
}

void MarkedCaption::addMark(const QString& prefix, const QString& mark, Place place)
{
    m_marks.push_back({plainLabel(mark, this), prefix, place});
    arrange();
}

QSize MarkedCaption::sizeHint() const
{
    return m_size;
}

void MarkedCaption::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        arrange();
    }
    QWidget::changeEvent(event);
}

void MarkedCaption::arrange()
{
    const QFontMetrics metrics(font());
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * kMarkScale);
    const QFontMetrics smallMetrics(small);
    const int shift = static_cast<int>(std::lround(metrics.ascent() * 0.3));
    const bool raised = std::any_of(m_marks.begin(), m_marks.end(),
                                    [](const Mark& m) { return m.place == Place::Above; });
    // The caption moves down only when a superscript needs the room. With an ascent of 20 the
    // shift is 6: the caption goes to y = 6 and the superscript to y = 0, never above the widget's
    // edge.
    const int top = raised ? shift : 0;
    m_caption->setFont(font());
    m_caption->adjustSize();
    m_caption->move(0, top);
    QRect covered = m_caption->geometry();
    for (const Mark& mark : m_marks) {
        mark.label->setFont(small);
        mark.label->adjustSize();
        // The prefix is only measured, in the caption's font, and must match the caption's opening
        // characters for the mark to land right after them.
        const int x = metrics.horizontalAdvance(mark.prefix);
        // A subscript's baseline sits below the caption's, a superscript's top above its top.
        const int y = mark.place == Place::Below
                          ? top + metrics.ascent() - smallMetrics.ascent() + shift
                          : top - shift;
        mark.label->move(x, y);
        mark.label->raise();
        covered = covered.united(mark.label->geometry());
    }
    // QRect::right() and bottom() are the last pixel inside the rectangle, hence the + 1.
    m_size = QSize(covered.right() + 1, covered.bottom() + 1);
    updateGeometry();
}

} // namespace velmaro::window
