#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace velmaro::window {

// A row caption with small characters laid over it as labels of their own in a smaller font: the
// subscripts and superscripts of symbols such as ag, m/s², F0 and Tc*. Its size covers the caption
// and every mark, so a layout can place it like any label.
class MarkedCaption final : public QWidget
{
public:
    enum class Place { Below, Above };

    MarkedCaption(const QString& caption, QWidget* parent = nullptr);

    // Lays `mark` over the caption after the first characters `prefix` (empty: at its left edge),
    // lowered as a subscript or raised as a superscript.
    void addMark(const QString& prefix, const QString& mark, Place place = Place::Below);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Mark
    {
        QLabel* label;
        QString prefix;
        Place place;
    };
    void arrange();

    QLabel* m_caption;
    std::vector<Mark> m_marks;
    QSize m_size;
};

} // namespace velmaro::window
