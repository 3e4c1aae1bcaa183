#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace velmaro::common {
class ProcessLauncher;
namespace gui {
class Dialogs;
}
} // namespace velmaro::common

namespace velmaro::starter {

// The window of Starter, `Form1`: a line asking to wait and the maker's web address. One second
// after start() its `Timer1` runs the hand-over once; then the window emits finished(). Message
// boxes go through `dialogs`, processes through `launcher`; both must outlive the window.
class StarterWindow : public QWidget
{
    Q_OBJECT

public:
    // `publicKey` (base64, [update] public_key) checks the manifest of a waiting new version.
    StarterWindow(QString commandText,
                  const QString& makerWeb,
                  QString publicKey,
                  common::ProcessLauncher& launcher,
                  common::gui::Dialogs& dialogs,
                  QWidget* parent = nullptr);

    // Shows the window and starts `Timer1`. With an empty command-line text the window stays
    // hidden, nothing is touched and the result is false: the program ends at once.
    bool start();

    // The product's process that called Starter: the hand-over waits (at most 30 seconds after
    // start()) until it has ended. 0, the default, waits for nothing.
    void setCallerProcess(qint64 processId) { m_callerProcess = processId; }

signals:
    // The hand-over has run (or was refused); the program ends.
    void finished();

private:
    void runHandover();

    QString m_commandText;
    QString m_publicKey;
    common::ProcessLauncher& m_launcher;
    common::gui::Dialogs& m_dialogs;
    QLabel* m_label2 = nullptr;
    QLabel* m_label7 = nullptr;
    QTimer* m_timer1 = nullptr;
    qint64 m_callerProcess = 0;
    QDeadlineTimer m_callerDeadline;
};

} // namespace velmaro::starter
