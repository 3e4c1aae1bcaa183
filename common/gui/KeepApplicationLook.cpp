/*
 * Takes a snapshot of the application's look on construction and, on destruction, sets again only
 * the parts that differ from it.
 */
#include "common/gui/KeepApplicationLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace velmaro::common::gui {

KeepApplicationLook::KeepApplicationLook()
    : m_font(QApplication::font())
    , m_palette(QApplication::palette())
    , m_style(QApplication::style()->name())
{
    for (std::size_t i = 0; i < kClasses.size(); ++i) {
        m_classFonts[i] = QApplication::font(kClasses[i]);
    }
}

KeepApplicationLook::~KeepApplicationLook()
{
    // The style goes first since setStyle can change the palette, restored last; when create gives
    // null the current style stays.
    if (QApplication::style()->name() != m_style) {
        if (QStyle* style = QStyleFactory::create(m_style)) {
            QApplication::setStyle(style);
        }
    }
    if (QApplication::font() != m_font) {
        QApplication::setFont(m_font);
    }
    // Done after the general font, since setting that one clears the fonts set per class.
    for (std::size_t i = 0; i < kClasses.size(); ++i) {
        if (QApplication::font(kClasses[i]) != m_classFonts[i]) {
            QApplication::setFont(m_classFonts[i], kClasses[i]);
        }
    }
    if (QApplication::palette() != m_palette) {
        QApplication::setPalette(m_palette);
    }
}

} // namespace velmaro::common::gui
