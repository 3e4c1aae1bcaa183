/*
 * Shows one row of texts per limit state and marks the chosen one. The constructor fills the grid
 * with empty items once, and showValues later only rewrites those items, so it can be called
 * repeatedly without allocating cells. The size hint is added up from fonts, headers and sample
 * texts, because the scroll bars are switched off and a cell outside the given size could not be
 * reached.
 */
#include "velmaro/window/LimitStatesTable.h"

#include <QHeaderView>

#include <algorithm>

namespace velmaro::window {

using namespace Qt::StringLiterals;

namespace {
constexpr int kColumns = 5;
const QColor kHighlight(255, 236, 160);

// "0.261" with its blanks: room for the widest value a column takes.
const char* const kWidest[kColumns] = {"100%", "2475", "0.000", "0.000", "0.000"};
} // namespace

LimitStatesTable::LimitStatesTable(QWidget* parent)
    : QTableWidget(static_cast<int>(engine::kLimitStates.size()), kColumns, parent)
{
    setHorizontalHeaderLabels({u"PVR"_s, u"TR"_s, u"ag [g]"_s, u"F0"_s, u"Tc* [s]"_s});
    QStringList states;
    for (const char* state : engine::kLimitStates) {
        states.append(QString::fromLatin1(state));
    }
    setVerticalHeaderLabels(states);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    const QFontMetrics metrics(font());
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Lets the stretched columns shrink below the style's default minimum width, so that the five
    // of them share whatever width the table gets.
    horizontalHeader()->setMinimumSectionSize(1);
    // showValues uses item(row, column) without a null check, so every cell must get its item
    // here. The table owns the items.
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(row, column, item);
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LimitStatesTable::showValues(const std::array<engine::LimitStateTexts, 4>& values,
                                  const QString& chosen)
{
    m_highlighted = -1;
    for (int row = 0; row < rowCount(); ++row) {
        // Row order is the order of engine::kLimitStates, and `values` must be in that order too,
        // since only the index links a row to its texts.
        const engine::LimitStateTexts& v = values[static_cast<std::size_t>(row)];
        const std::string* texts[kColumns] = {&v.exceedanceProbability, &v.returnPeriod, &v.agG,
                                              &v.f0, &v.tcStar};
        const bool isChosen = chosen == QString::fromLatin1(engine::kLimitStates[row]);
        if (isChosen) {
            m_highlighted = row;
        }
        // Starts again from the table's own font in each row, so a row that was bold after the
        // previous call goes back to normal.
        QFont font = this->font();
        font.setBold(isChosen);
        for (int column = 0; column < kColumns; ++column) {
            QTableWidgetItem* cell = item(row, column);
            cell->setText(QString::fromStdString(*texts[column]));
            cell->setFont(font);
            // The empty brush removes the highlight left by an earlier choice.
            cell->setBackground(isChosen ? QBrush(kHighlight) : QBrush());
        }
        verticalHeaderItem(row)->setFont(font);
    }
}

QSize LimitStatesTable::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = verticalHeader()->sizeHint().width() + 2 * frameWidth();
    for (int column = 0; column < kColumns; ++column) {
        const int header = horizontalHeader()->fontMetrics().horizontalAdvance(
                               horizontalHeaderItem(column)->text())
                           + 12;
        // Each column takes the wider of its header text plus 12 and its sample text plus 8: a
        // header of 30 and a sample of 36 give max(42, 44) = 44 pixels.
        width +=
            std::max(header, metrics.horizontalAdvance(QString::fromLatin1(kWidest[column])) + 8);
    }
    const int height = horizontalHeader()->sizeHint().height()
                       + rowCount() * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
    return {width, height};
}

} // namespace velmaro::window
