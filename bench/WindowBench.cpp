// The main window with the real data on the offscreen platform, maps not included:
//   KeyReleaseToBoxesWritten: a key released in Text1 until every result box and the table of
//     the four limit states are written;
//   KeyInMunicipalityBoxToMatchesListed: a key typed in the municipality box until the popup
//     lists the ranked matches (argument 0: "a", 1: "aquila");
//   StartUpUntilShown: building the window, its start-up, show() and the first paint;
//   StartUpWithMapsUntilShown: the same with the two maps drawn;
//   DragStepOnEitherMap: one move of the pointer while the site is dragged on the whole-grid map
//   (map:1) or the local map (map:2): the texts typed, the computation, every box and both maps
//   painted and shown. Goal: 5 ms.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window_bench
#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/gui/Dialogs.h"
#include "velmaro/maps/widgets/MapWidgetsPane.h"
#include "velmaro/window/Form1.h"
#include "velmaro/window/LimitStatesTable.h"
#include "velmaro/window/SearchPopup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace {

using namespace Qt::StringLiterals;

class SilentDialogs final : public velmaro::common::gui::Dialogs
{
public:
    Answer show(QWidget*, const QString&, const QString&, Icon, Buttons buttons) override
    {
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
};

class NoLauncher final : public velmaro::common::ProcessLauncher
{
public:
    bool startDetached(const QString&, const QStringList&) override { return false; }
};

// A program folder with the database built from the real data, or nothing without the data.
struct Installation
{
    QTemporaryDir root;
    bool ready = false;

    Installation()
    {
        const std::filesystem::path data = VELMARO_TEST_DATA_DIR;
        QDir(root.path()).mkpath(u"program"_s);
        ready =
            std::filesystem::exists(data / "grid.csv")
            && velmaro::tools::buildDatabase(
                   data, std::filesystem::path(programFolder().toStdU16String()) / "Database.mdb")
                   .has_value();
    }
    QString programFolder() const { return root.filePath(u"program"_s); }
};

Installation& installation()
{
    static Installation instance;
    return instance;
}

struct Run
{
    SilentDialogs dialogs;
    NoLauncher launcher;
    velmaro::common::SystemClock clock;
    std::unique_ptr<velmaro::window::Form1> form;

    explicit Run(velmaro::window::MapPane* maps = nullptr)
    {
        velmaro::window::Form1Parts parts;
        parts.programFolder = installation().programFolder();
        parts.workFolder = installation().root.filePath(u"work"_s);
        parts.dialogs = &dialogs;
        parts.processLauncher = &launcher;
        parts.clock = &clock;
        parts.maps = maps;
        form = std::make_unique<velmaro::window::Form1>(parts);
    }
};

void KeyReleaseToBoxesWritten(benchmark::State& state)
{
    if (!installation().ready) {
        state.SkipWithError("no real data (VELMARO_TEST_DATA_DIR)");
        return;
    }
    Run run;
    run.form->startUp();
    auto* text1 = run.form->findChild<QLineEdit*>(u"Text1"_s);
    auto* text2 = run.form->findChild<QLineEdit*>(u"Text2"_s);
    text2->setText(u"42.354"_s);
    text1->setText(u"13.392"_s);
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(text1, &release);
    }
    const auto* table = run.form->findChild<velmaro::window::LimitStatesTable*>();
    if (run.form->lastOutput().agMs2.empty() || table == nullptr
        || table->item(0, 2)->text().isEmpty() || table->item(3, 4)->text().isEmpty()) {
        state.SkipWithError("no parameters computed");
    }
}
BENCHMARK(KeyReleaseToBoxesWritten)->Unit(benchmark::kMicrosecond);

void KeyInMunicipalityBoxToMatchesListed(benchmark::State& state)
{
    if (!installation().ready) {
        state.SkipWithError("no real data (VELMARO_TEST_DATA_DIR)");
        return;
    }
    Run run;
    run.form->startUp();
    run.form->show();
    auto* edit = run.form->findChild<QComboBox*>(u"Combo4"_s)->lineEdit();
    const auto* popup = run.form->findChild<velmaro::window::SearchPopup*>();
    // "a" matches most of the list, "aquila" a handful: the two ends of the ranking's work.
    const QString typed = state.range(0) == 0 ? u"a"_s : u"aquila"_s;
    for (auto _ : state) {
        edit->setText(typed.chopped(1));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, typed.right(1));
        QApplication::sendEvent(edit, &press);
    }
    if (popup->shown().isEmpty()) {
        state.SkipWithError("nothing listed");
    }
}
BENCHMARK(KeyInMunicipalityBoxToMatchesListed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void StartUpUntilShown(benchmark::State& state)
{
    if (!installation().ready) {
        state.SkipWithError("no real data (VELMARO_TEST_DATA_DIR)");
        return;
    }
    for (auto _ : state) {
        Run run;
        run.form->startUp();
        run.form->show();
        // The layout and the first paint of every control, the table and the maps included.
        QCoreApplication::processEvents();
        state.PauseTiming();
        run.form->hide();
        QFile::remove(QDir(installation().programFolder()).filePath(u"Uso.dat"_s));
        run.form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StartUpUntilShown)->Unit(benchmark::kMillisecond);

void StartUpWithMapsUntilShown(benchmark::State& state)
{
    if (!installation().ready) {
        state.SkipWithError("no real data (VELMARO_TEST_DATA_DIR)");
        return;
    }
    for (auto _ : state) {
        velmaro::maps::widgets::MapWidgetsPane maps;
        Run run(&maps);
        run.form->startUp();
        run.form->show();
        // The layout and the first paint of every control, the table and the maps included.
        QCoreApplication::processEvents();
        state.PauseTiming();
        run.form->hide();
        QFile::remove(QDir(installation().programFolder()).filePath(u"Uso.dat"_s));
        run.form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StartUpWithMapsUntilShown)->Unit(benchmark::kMillisecond);

void DragStepOnEitherMap(benchmark::State& state)
{
    if (!installation().ready) {
        state.SkipWithError("no real data (VELMARO_TEST_DATA_DIR)");
        return;
    }
    velmaro::maps::widgets::MapWidgetsPane maps;
    Run run(&maps);
    run.form->startUp();
    run.form->show();
    auto* text1 = run.form->findChild<QLineEdit*>(u"Text1"_s);
    auto* text2 = run.form->findChild<QLineEdit*>(u"Text2"_s);
    text2->setText(u"42.3498"_s);
    text1->setText(u"13.3995"_s);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(text1, &release);
    QApplication::processEvents();
    QWidget* map = state.range(0) == 1 ? static_cast<QWidget*>(maps.picture1())
                                       : static_cast<QWidget*>(maps.picture2());
    const QPoint start(map->width() / 2, map->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), map->mapToGlobal(QPointF(start)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map, &press);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over twenty pixels, so every move gives another site.
        const int offset = (step / 20) % 2 == 0 ? step % 20 : 20 - step % 20;
        ++step;
        const QPointF at(start.x() + offset, start.y() + offset / 2);
        QMouseEvent move(QEvent::MouseMove, at, map->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(map, &move);
        QApplication::processEvents(); // the widgets painted and shown
    }
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(start), map->mapToGlobal(QPointF(start)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(map, &up);
    if (run.form->lastOutput().agMs2.empty()) {
        state.SkipWithError("no parameters computed");
    }
    run.form->hide();
    QFile::remove(QDir(installation().programFolder()).filePath(u"Uso.dat"_s));
}
BENCHMARK(DragStepOnEitherMap)->ArgName("map")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
