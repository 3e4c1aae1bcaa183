#include "velmaro/window/SortedComboBox.h"

#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

namespace velmaro::window {

SortedComboBox::SortedComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setInsertPolicy(QComboBox::NoInsert);
    // The width is fixed by the window; measuring thousands of items would only cost time.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

bool SortedComboBox::sortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void SortedComboBox::addSorted(const QString& text)
{
    const QStringList current = m_model->stringList();
    const auto at = std::upper_bound(current.begin(), current.end(), text, &sortsBefore);
    const int row = static_cast<int>(at - current.begin());
    const int before = currentIndex();
    m_model->insertRows(row, 1);
    m_model->setData(m_model->index(row), text);
    if (before < 0) {
        // The first item inserted would otherwise become the selection by itself.
        setCurrentIndex(-1);
    }
}

void SortedComboBox::replaceAll(QStringList texts)
{
    std::stable_sort(texts.begin(), texts.end(), &sortsBefore);
    m_model->setStringList(texts);
    setCurrentIndex(-1);
    if (isEditable()) {
        clearEditText();
    }
}

void SortedComboBox::clearAll()
{
    replaceAll({});
}

QStringList SortedComboBox::items() const
{
    return m_model->stringList();
}

} // namespace velmaro::window
