#include "velmaro/window/SearchPopup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

namespace velmaro::window {

SearchPopup::SearchPopup(QComboBox& box)
    : QObject(&box)
    , m_box(box)
    , m_completer(new QCompleter(this))
    , m_matches(new QStringListModel(this))
{
    Q_ASSERT(box.lineEdit() != nullptr);
    QLineEdit* edit = box.lineEdit();
    // The box's own completion and its picking of a typed entry (on Enter or on leaving the box)
    // would choose a site from typing alone.
    box.setCompleter(nullptr);
    disconnect(edit, &QLineEdit::returnPressed, &box, nullptr);
    disconnect(edit, &QLineEdit::editingFinished, &box, nullptr);

    m_completer->setModel(m_matches);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(12);
    m_completer->setWidget(edit);
    connect(edit, &QLineEdit::textEdited, this, &SearchPopup::show);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &SearchPopup::picked);
}

void SearchPopup::setSearch(catalogue::MunicipalitySearch search)
{
    m_search = std::move(search);
    m_matches->setStringList({});
    m_completer->popup()->hide();
}

QStringList SearchPopup::shown() const
{
    return m_completer->popup()->isVisible() ? m_matches->stringList() : QStringList();
}

QWidget* SearchPopup::popup() const
{
    return m_completer->popup();
}

void SearchPopup::show(const QString& typed)
{
    const std::vector<std::string> found = m_search.find(typed.toStdString(), kMostShown);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(found.size()));
    for (const std::string& text : found) {
        texts.append(QString::fromStdString(text));
    }
    m_matches->setStringList(texts);
    if (texts.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete();
    // Nothing is highlighted until the user moves to an entry: Enter alone picks nothing.
    m_completer->popup()->setCurrentIndex(QModelIndex());
}

} // namespace velmaro::window
