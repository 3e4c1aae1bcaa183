#pragma once

#include "velmaro/catalogue/MunicipalitySearch.h"

#include <QObject>
#include <QString>

class QComboBox;
class QCompleter;
class QStringListModel;

namespace velmaro::window {

// The popup of the municipality box: every edit of the box's text lists the entries that contain
// it (MunicipalitySearch, best first); an entry becomes the choice only when the user picks it
// from the popup (Enter on the highlighted entry, a click). The typed text by itself picks
// nothing: Enter, Tab or leaving the box with a text that equals an entry does not select it.
// The box must be editable and outlive the popup; everything runs on the GUI thread.
class SearchPopup final : public QObject
{
    Q_OBJECT

public:
    // At most this many matches are listed.
    static constexpr std::size_t kMostShown = 200;

    explicit SearchPopup(QComboBox& box);

    // The entries to search from now on (after every refill of the list).
    void setSearch(catalogue::MunicipalitySearch search);
    // The entries the popup lists now, best first; empty while it is hidden.
    QStringList shown() const;
    // The popup's own window, for tests and placement.
    QWidget* popup() const;

signals:
    // The user picked `listText` from the popup.
    void picked(const QString& listText);

private:
    void show(const QString& typed);

    QComboBox& m_box;
    QCompleter* m_completer;
    QStringListModel* m_matches;
    catalogue::MunicipalitySearch m_search;
};

} // namespace velmaro::window
