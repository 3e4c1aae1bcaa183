/*
 * Makes a centred, bold italic grey label for the given text, and a row that keeps a label in its
 * right half.
 */
#include "common/gui/MakerWebLabel.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace velmaro::common::gui {

using namespace Qt::StringLiterals;

QLabel* makeMakerWebLabel(const QString& makerWeb, QWidget* parent)
{
    auto* label = new QLabel(makerWeb, parent);
    label->setTextFormat(Qt::PlainText); // a setting, shown as it is written
    label->setObjectName(u"Label7"_s);
    label->setAlignment(Qt::AlignCenter);
    QFont webFont(u"Arial"_s, 12);
    webFont.setBold(true);
    webFont.setItalic(true);
    label->setFont(webFont);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(grey);
    return label;
}

// The row has no parent yet: the caller has to put it into a widget or another layout.
QLayout* makeMakerWebRow(QLabel* label)
{
    auto* row = new QHBoxLayout;
    // Equal stretches share the width: of 400 pixels the label gets about the right 200, unless
    // its text needs more.
    row->addStretch(1);
    row->addWidget(label, 1);
    return row;
}

} // namespace velmaro::common::gui
