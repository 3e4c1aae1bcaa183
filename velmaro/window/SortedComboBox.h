#pragma once

#include <QComboBox>
#include <QStringList>

class QStringListModel;

namespace velmaro::window {

// A drop-down list that keeps its items sorted alphabetically without regard to letter case, as
// items are added. An item equal to others (ignoring case) goes after them, so filling the list
// one item at a time and filling it at once give the same order.
class SortedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SortedComboBox(QWidget* parent = nullptr);

    // True when `a` sorts before `b` ignoring letter case.
    static bool sortsBefore(const QString& a, const QString& b);

    // Inserts `text` where the sorted list puts it.
    void addSorted(const QString& text);
    // Empties the list (its items and its typed text) and adds `texts`; nothing is selected.
    void replaceAll(QStringList texts);
    // Empties the list and its typed text; nothing is selected.
    void clearAll();
    // The items in list order.
    QStringList items() const;

private:
    QStringListModel* m_model;
};

} // namespace velmaro::window
