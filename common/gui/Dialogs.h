#pragma once

#include <QString>

class QWidget;

namespace velmaro::common::gui {

// Every message box of the programs goes through this service so headless tests can answer it.
class Dialogs
{
public:
    enum class Icon { Information, Warning, Critical, Question };
    // OkOpenFolder: OK and "Apri cartella", answered Ok or OpenFolder.
    enum class Buttons { Ok, YesNo, OkOpenFolder };
    enum class Answer { Ok, Yes, No, OpenFolder };

    virtual ~Dialogs() = default;
    // Shows a modal message box and returns the button pressed. `parent` may be null.
    virtual Answer show(
        QWidget* parent, const QString& title, const QString& text, Icon icon, Buttons buttons) = 0;
};

// Real message boxes (QMessageBox); the text is always plain text.
class MessageBoxDialogs final : public Dialogs
{
public:
    Answer show(QWidget* parent,
                const QString& title,
                const QString& text,
                Icon icon,
                Buttons buttons) override;
};

} // namespace velmaro::common::gui
