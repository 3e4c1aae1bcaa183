#pragma once

class QLabel;
class QLayout;
class QString;
class QWidget;

namespace velmaro::common::gui {

// The maker's web address as the companion programs show it: grey, bold italic, centred, "Label7".
QLabel* makeMakerWebLabel(const QString& makerWeb, QWidget* parent);

// A row that keeps the web label in the right half of the window.
QLayout* makeMakerWebRow(QLabel* label);

} // namespace velmaro::common::gui
