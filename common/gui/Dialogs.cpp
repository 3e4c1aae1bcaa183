/*
 * Builds a QMessageBox on the stack for each call, runs it modally and turns the pressed button
 * into an Answer, so callers need no Qt button codes.
 */
#include "common/gui/Dialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmaro::common::gui {

using namespace Qt::StringLiterals;

Dialogs::Answer MessageBoxDialogs::show(
    QWidget* parent, const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    // Texts may carry what a server sent: shown as they are, never as rich text or links.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the window picks the No button, so anything but a pressed Yes comes
        // back as Answer::No.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    if (buttons == Buttons::OkOpenFolder) {
        QPushButton* folder = box.addButton(u"Apri cartella"_s, QMessageBox::ActionRole);
        box.exec();
        // exec() gives no standard code for a button added with its own text, so the pressed one
        // is recognised by its pointer; the box owns that button.
        return box.clickedButton() == folder ? Answer::OpenFolder : Answer::Ok;
    }
    box.exec();
    return Answer::Ok;
}

} // namespace velmaro::common::gui
