#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPixmap;

namespace velmaro::window {

// One panel of the status bar: an optional picture followed by a text. Found by its name, which
// is its objectName ("Uso", "Timer", "Download").
class StatusPanel : public QFrame
{
    Q_OBJECT

public:
    StatusPanel(const QString& name, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // True once a picture that could be shown has been set.
    bool hasPicture() const;
    void setPicture(const QPixmap& picture);

private:
    QLabel* m_picture;
    QLabel* m_text;
};

} // namespace velmaro::window
