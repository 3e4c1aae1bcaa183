#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

#include <array>

namespace velmaro::common::gui {

// Keeps the application's look (its font, the fonts of the menus and the lists' popups, its
// palette and its style) from the moment it is made to the end of its scope: whatever a piece of
// work in between changes application-wide (a print engine, a library that themes itself) is
// put back, so no other window of the program changes its look. Needs a QApplication; GUI thread.
class KeepApplicationLook
{
public:
    KeepApplicationLook();
    ~KeepApplicationLook();
    KeepApplicationLook(const KeepApplicationLook&) = delete;
    KeepApplicationLook& operator=(const KeepApplicationLook&) = delete;

private:
    // The classes whose own application font is watched besides the application's.
    static constexpr std::array<const char*, 4> kClasses = {"QMenu", "QMenuBar", "QComboBox",
                                                            "QAbstractItemView"};
    QFont m_font;
    std::array<QFont, kClasses.size()> m_classFonts;
    QPalette m_palette;
    QString m_style;
};

} // namespace velmaro::common::gui
