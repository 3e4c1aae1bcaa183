// The application's look put back after a piece of work that changed it, on the offscreen
// platform.
#include "common/gui/KeepApplicationLook.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks that a KeepApplicationLook object puts font, menu font, window colour and style back when
// its scope ends. The look is noted first, changed inside a block that holds the object, and
// compared again once the block has closed. A second, empty block shows that saving and restoring
// alone adds nothing.
class KeepApplicationLookTest : public QObject
{
    Q_OBJECT

private slots:
    void whatTheWorkChangedIsPutBackAndNothingElse();
};

void KeepApplicationLookTest::whatTheWorkChangedIsPutBackAndNothingElse()
{
    const QFont font = QApplication::font();
    const QFont menuFont = QApplication::font("QMenu");
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QString style = QApplication::style()->name();
    QVERIFY(QStyleFactory::keys().contains(u"Windows"_s, Qt::CaseInsensitive));
    {
        const velmaro::common::gui::KeepApplicationLook keep;
        QFont larger(u"DejaVu Serif"_s);
        larger.setPointSizeF(font.pointSizeF() * 2);
        QApplication::setFont(larger);
        QApplication::setFont(larger, "QMenu");
        QPalette dark = QApplication::palette();
        dark.setColor(QPalette::Window, Qt::black);
        QApplication::setPalette(dark);
        // Picks whichever of the two styles is not current, so the style really changes: under
        // Windows it sets Fusion, under Fusion it sets Windows.
        QApplication::setStyle(
            style.compare(u"windows"_s, Qt::CaseInsensitive) == 0 ? u"Fusion"_s : u"Windows"_s);
        // Without this check the comparisons below would also pass if setFont() had done nothing.
        QVERIFY(QApplication::font() != font);
    }
    QCOMPARE(QApplication::font(), font);
    QCOMPARE(QApplication::font("QMenu"), menuFont);
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    QCOMPARE(QApplication::style()->name(), style);

    // A look left alone stays as it is, without fonts of its own for the watched classes.
    {
        const velmaro::common::gui::KeepApplicationLook keep;
    }
    QCOMPARE(QApplication::font("QComboBox"), QApplication::font());
}

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor loads the platform plugin; a platform already
    // chosen outside is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    KeepApplicationLookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeepApplicationLookTest.moc"
