#include "velmaro/window/SortedComboBox.h"

#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

namespace velmaro::window {

namespace {

bool sortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

SortedComboBox::SortedComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setInsertPolicy(QComboBox::NoInsert);
    // The width is fixed by the window; measuring thousands of items would only cost time.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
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

} // namespace velmaro::window
