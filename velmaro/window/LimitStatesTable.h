#pragma once

#include "velmaro/engine/LimitStates.h"

#include <QString>
#include <QTableWidget>

#include <array>

namespace velmaro::window {

// The compact table "Stati limite": one row per limit state (SLO, SLD, SLV, SLC) with PVR, TR,
// ag [g], F0 and Tc* [s] as the result boxes show them; the chosen limit state's row is
// highlighted. Read-only; sized to show every cell without scrolling.
class LimitStatesTable final : public QTableWidget
{
public:
    explicit LimitStatesTable(QWidget* parent = nullptr);

    // Shows `values` and highlights the row of `chosen` (none for a text that is no limit state).
    void showValues(const std::array<engine::LimitStateTexts, 4>& values, const QString& chosen);
    // The highlighted row (0 for SLO .. 3 for SLC), -1 for none.
    int highlightedRow() const { return m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_highlighted = -1;
};

} // namespace velmaro::window
