#pragma once

#include <QComboBox>
#include <QStringList>

class QStringListModel;

namespace velmaro::window {

// A drop-down list that keeps its items sorted alphabetically without regard to letter case;
// items equal but for letter case keep the order they were given in.
class SortedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SortedComboBox(QWidget* parent = nullptr);

    // Empties the list (its items and its typed text) and adds `texts`; nothing is selected.
    void replaceAll(QStringList texts);
    // Empties the list and its typed text; nothing is selected.
    void clearAll();

private:
    QStringListModel* m_model;
};

} // namespace velmaro::window
