/*
 * A sunken row whose two child labels hold the state; the getters read it back from them.
 */
#include "velmaro/window/StatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace velmaro::window {

StatusPanel::StatusPanel(const QString& name, QWidget* parent)
    : QFrame(parent)
    , m_picture(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    row->addWidget(m_picture);
    row->addWidget(m_text, 1);
    m_picture->hide();
    // Markup in a text is shown as typed instead of being rendered.
    m_text->setTextFormat(Qt::PlainText);
}

QString StatusPanel::text() const
{
    return m_text->text();
}

void StatusPanel::setText(const QString& text)
{
    m_text->setText(text);
}

bool StatusPanel::hasPicture() const
{
    return !m_picture->pixmap().isNull();
}

void StatusPanel::setPicture(const QPixmap& picture)
{
    m_picture->setPixmap(picture);
    // A null picture hides the label again, so the row keeps no space for it.
    m_picture->setVisible(!picture.isNull());
}

} // namespace velmaro::window
