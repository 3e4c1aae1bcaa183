#pragma once

#include "common/gui/Dialogs.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "velmaro/window/ExportSink.h"
#include "velmaro/window/Form1.h"
#include "velmaro/window/MapPane.h"
#include "velmaro/window/UpdateHook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;

namespace velmaro::test_support {

// The small catalogue of the fixture database, in table order. Regions: Abruzzo, Sardegna,
// Lazio. Provinces: L'Aquila (AQ, Abruzzo), Cagliari (CA, Sardegna), Roma (RM, Lazio), Chieti
// (CH, Abruzzo). Six grid points lie around L'Aquila (42.30..42.40 N, 13.35..13.40 E); Cagliari
// and Roma are farther than 100 km from all of them.
QStringList fixtureMunicipalityTexts();

// Writes "Database.mdb" of the fixture into `folder`'s program folder; false on failure.
bool writeFixtureDatabase(const TestProgramFolder& folder);

// A MapPane, ExportSink and UpdateHook that count their calls.
struct CountingHooks final : window::MapPane, window::ExportSink, window::UpdateHook
{
    void attach(velmaro::window::SiteWindow& window, QWidget& picture1, QWidget& picture2) override;
    void Draw(const window::SiteWindow& window) override;
    void exportToExcel(window::SiteWindow& window) override;
    void ControlliInternet(window::UpdateContext& window) override;

    int attached = 0;
    int draws = 0;
    int exports = 0;
    int checks = 0;
    std::function<void(window::UpdateContext&)> onCheck;
    std::function<void(window::SiteWindow&)> onExport;
};

// One run of the main window over a temporary program folder.
class WindowRun
{
public:
    WindowRun();
    ~WindowRun();

    TestProgramFolder folder;
    FakeDialogs dialogs;
    FakeProcessLauncher launcher;
    CountingHooks hooks;
    int runEnds = 0;

    // Builds the window (once) and returns it.
    window::Form1& form();
    // Builds the window and runs the start-up; returns what startUp returned.
    bool startUp();
    // Shows the window and waits until it is the active one (keys and shortcuts reach it); false
    // when it did not become active in time.
    bool showActive();

    QLineEdit* text(int number);
    QComboBox* combo(int number);
    QString textOf(int number);
    // Picks `item` in Combo`number` as the user does (index set, then `activated`); false when
    // the list has no such item.
    bool pick(int number, const QString& item);
    // The items of a list in list order.
    QStringList items(int number);
    // Types `keys` into Text`number`, one press and release per character.
    void type(int number, const QString& keys);

private:
    std::unique_ptr<window::Form1> m_form;
};

} // namespace velmaro::test_support
