#include "velmaro/window/Form1.h"

#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "velmaro/window/ExportSink.h"
#include "velmaro/window/MapPane.h"
#include "velmaro/window/Pictures.h"
#include "velmaro/window/ProgramFolder.h"
#include "velmaro/window/ProgramVersion.h"
#include "velmaro/window/SortedComboBox.h"
#include "velmaro/window/StatusPanel.h"
#include "velmaro/window/Twips.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

namespace velmaro::window {

using namespace Qt::StringLiterals;

namespace {

// Design sizes in twips.
constexpr int kClientWidth = 6960;
constexpr int kClientHeight = 12495;
constexpr int kStatusBarHeight = 375;
constexpr int kRowHeight = 285;
constexpr int kListHeight = 315;

const QColor kLockedGrey(224, 224, 224);

std::filesystem::path fsPath(const QString& file)
{
    return std::filesystem::path(file.toStdU16String());
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toStd(const QString& text)
{
    return text.toStdString();
}

} // namespace

// Places widgets in twips inside their parent.
class Form1Layout
{
public:
    explicit Form1Layout(const Twips& twips)
        : m_twips(twips)
    {}

    template <typename W>
    W* place(W* widget, int x, int y, int width, int height) const
    {
        widget->setGeometry(m_twips.rect(x, y, width, height));
        return widget;
    }

    QLabel* label(QWidget* parent, const QString& text, int x, int y, int width) const
    {
        auto* caption = new QLabel(text, parent);
        caption->setTextFormat(Qt::PlainText);
        return place(caption, x, y, width, kRowHeight - 45);
    }

    // A small label laid over `caption`, `prefix` characters in, `lower` twips down (negative
    // raises it): the subscripts and superscripts of the symbols.
    QLabel* small(QLabel* caption, const QString& prefix, const QString& text, int lower) const
    {
        QWidget* parent = caption->parentWidget();
        auto* mark = new QLabel(text, parent);
        mark->setTextFormat(Qt::PlainText);
        QFont font = caption->font();
        font.setPointSizeF(font.pointSizeF() * 0.72);
        mark->setFont(font);
        const int x = caption->x() + QFontMetrics(caption->font()).horizontalAdvance(prefix);
        const int y = caption->y() + m_twips.y(lower);
        const QSize size = QFontMetrics(font).size(0, text) + QSize(2, 2);
        mark->setGeometry(x, y, size.width(), size.height());
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->raise();
        return mark;
    }

    const Twips& twips() const { return m_twips; }

private:
    Twips m_twips;
};

Form1::Form1(const Form1Parts& parts, QWidget* parent)
    : QMainWindow(parent)
    , m_programFolder(parts.programFolder)
    , m_workFolder(parts.workFolder)
    , m_dialogs(parts.dialogs)
    , m_launcher(parts.processLauncher)
    , m_clock(parts.clock)
    , m_noMaps(std::make_unique<NoMapPane>())
    , m_noExport(std::make_unique<NoExportSink>())
    , m_noUpdate(std::make_unique<NoUpdateHook>())
    , m_maps(parts.maps != nullptr ? parts.maps : m_noMaps.get())
    , m_exporter(parts.exporter != nullptr ? parts.exporter : m_noExport.get())
    , m_update(parts.update != nullptr ? parts.update : m_noUpdate.get())
{
    Q_ASSERT(m_dialogs != nullptr && m_launcher != nullptr && m_clock != nullptr);
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Velmaro"_s);
    setWindowIcon(QPixmap::fromImage(programIcon()));
    // The controls are placed in twips for a small dialog font, as the layout was drawn.
    QFont font = this->font();
    font.setPointSizeF(8.0);
    setFont(font);
    // Fixed single border: no maximize, no minimize, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    buildMenus();
    buildStatusBar();
    connectControls();
    setFixedSize(sizeHint());
    m_maps->attach(*m_picture1, *m_picture2);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(u"Client"_s);
    const Form1Layout at(Twips::forWidget(*this));
    client->setFixedSize(at.twips().x(kClientWidth),
                         at.twips().y(kClientHeight - kStatusBarHeight));
    setCentralWidget(client);

    m_text.assign(16, nullptr);
    const auto box = [&](QWidget* parent, int number, bool locked, int x, int y, int width) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(u"Text"_s + QString::number(number));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (locked) {
            edit->setReadOnly(true);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, kLockedGrey);
            edit->setPalette(palette);
            edit->setCursor(Qt::ArrowCursor);
        }
        m_text[static_cast<std::size_t>(number)] = at.place(edit, x, y, width, kRowHeight);
        return edit;
    };
    const auto frame = [&](const QString& name, const QString& caption, int x, int y, int width,
                           int height) {
        auto* group = new QGroupBox(caption, client);
        group->setObjectName(name);
        return at.place(group, x, y, width, height);
    };
    const auto list = [&](QWidget* parent, const QString& name, const QStringList& items, int x,
                          int y, int width) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(name);
        combo->addItems(items);
        combo->setCurrentIndex(-1);
        return at.place(combo, x, y, width, kListHeight);
    };

    // Left column.
    QGroupBox* frame5 = frame(u"Frame5"_s, u"Ricerca per comune"_s, 120, 60, 3600, 1560);
    m_combo4 = at.place(new SortedComboBox(frame5), 120, 330, 3360, kListHeight);
    m_combo4->setObjectName(u"Combo4"_s);
    m_combo4->setEditable(true);
    m_combo4->clearAll();
    at.label(frame5, u"Provincia"_s, 120, 810, 1000);
    box(frame5, 14, true, 1080, 780, 2400)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    at.label(frame5, u"Regione"_s, 120, 1170, 1000);
    box(frame5, 15, true, 1080, 1140, 2400)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QGroupBox* frame7 = frame(u"Frame7"_s, u"Ricerca con filtro"_s, 120, 1740, 3600, 1440);
    m_option1 = at.place(new QRadioButton(u"nessuno"_s, frame7), 120, 330, 1200, 255);
    m_option2 = at.place(new QRadioButton(u"provincia"_s, frame7), 120, 690, 1200, 255);
    m_option3 = at.place(new QRadioButton(u"regione"_s, frame7), 120, 1050, 1200, 255);
    m_option1->setObjectName(u"Option1"_s);
    m_option2->setObjectName(u"Option2"_s);
    m_option3->setObjectName(u"Option3"_s);
    auto* options = new QButtonGroup(frame7);
    options->addButton(m_option1);
    options->addButton(m_option2);
    options->addButton(m_option3);
    m_option1->setChecked(true);
    m_combo5 = at.place(new SortedComboBox(frame7), 1320, 660, 2160, kListHeight);
    m_combo5->setObjectName(u"Combo5"_s);
    m_combo6 = at.place(new SortedComboBox(frame7), 1320, 1020, 2160, kListHeight);
    m_combo6->setObjectName(u"Combo6"_s);

    QGroupBox* frame1 =
        frame(u"Frame1"_s, u"Coordinate geografiche sito (sessadecimali)"_s, 120, 3300, 3600, 1140);
    at.label(frame1, u"Latitudine [DEG}"_s, 120, 390, 1560);
    box(frame1, 2, false, 1800, 360, 1320)->setToolTip(u"Angolo sessadecimale"_s);
    at.label(frame1, u"N"_s, 3200, 390, 240);
    at.label(frame1, u"Longitudine [DEG]"_s, 120, 750, 1560);
    box(frame1, 1, false, 1800, 720, 1320)->setToolTip(u"Angolo sessadecimale"_s);
    at.label(frame1, u"E"_s, 3200, 750, 240);

    QGroupBox* frame3 = frame(u"Frame3"_s, u"Parametri vari"_s, 120, 4560, 3600, 2700);
    struct Row
    {
        QString caption;
        QString symbol;
        QString mark; // the small characters laid over the symbol
        bool leadingBlanks;
    };
    const Row rows[] = {
        {u"Vita nominale [anni]"_s, u"V"_s, u"   N"_s, true},
        {u"Classe d'uso"_s, QString(), QString(), false},
        {u"Periodo di rif. [anni]"_s, u"V"_s, u"R"_s, false},
        {u"Stato limite"_s, QString(), QString(), false},
        {u"Prob. di superamento"_s, u"P"_s, u"Vr"_s, false},
        {u"Periodo di ritorno [anni]"_s, u"T"_s, u"R"_s, false},
    };
    for (int i = 0; i < 6; ++i) {
        const int y = 360 + i * 380;
        const Row& row = rows[i];
        at.label(frame3, row.caption, 120, y + 30, 1990);
        if (!row.symbol.isEmpty()) {
            QLabel* symbol = at.label(frame3, row.symbol, 2110, y + 30, 290);
            at.small(symbol, row.leadingBlanks ? QString() : row.symbol, row.mark, 105);
        }
    }
    m_combo1 = list(frame3, u"Combo1"_s, {u"10"_s, u"50"_s, u"100"_s}, 2400, 345, 1080);
    m_combo2 = list(frame3, u"Combo2"_s, {u"I "_s, u"II"_s, u"III"_s, u"IV"_s}, 2400, 725, 1080);
    box(frame3, 3, true, 2400, 1120, 1080);
    m_combo3 =
        list(frame3, u"Combo3"_s, {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s}, 2400, 1485, 1080);
    box(frame3, 4, true, 2400, 1880, 1080);
    box(frame3, 5, true, 2400, 2260, 1080);

    m_command1 = at.place(new QPushButton(u"Esporta in Excel"_s, client), 120, 7380, 3600, 480);
    m_command1->setObjectName(u"Command1"_s);

    // Right column.
    QGroupBox* frame2 = frame(u"Frame2"_s, u"Sito più vicino"_s, 3840, 60, 3015, 1740);
    const int nearRows[] = {6, 8, 7, 9};
    const QString nearCaptions[] = {u"ID"_s, u"Latitudine [DEG}"_s, u"Longitudine [DEG]"_s,
                                    u"Distanza [km]"_s};
    for (int i = 0; i < 4; ++i) {
        const int y = 330 + i * 350;
        at.label(frame2, nearCaptions[i], 120, y + 30, 1560);
        box(frame2, nearRows[i], true, 1680, y, 1200);
    }

    QGroupBox* frame4 =
        frame(u"Frame4"_s, u"Parametri spettrali interpolati"_s, 3840, 1920, 3015, 1380);
    QLabel* agCaption = at.label(frame4, u"a    [m/s  ]"_s, 120, 330, 1560);
    at.small(agCaption, u"a"_s, u"g"_s, 105);
    at.small(agCaption, u"a    [m/s"_s, u"2"_s, -45);
    box(frame4, 10, true, 1680, 300, 1200);
    QLabel* f0Caption = at.label(frame4, u"F"_s, 120, 675, 1560);
    at.small(f0Caption, u"F"_s, u"0"_s, 105);
    box(frame4, 11, true, 1680, 645, 1200);
    QLabel* tcCaption = at.label(frame4, u"T  * [s]"_s, 120, 1020, 1560);
    at.small(tcCaption, QString(), u"   C"_s, 105);
    box(frame4, 12, true, 1680, 990, 1200);

    QGroupBox* frame6 = frame(u"Frame6"_s, u"Altri valori"_s, 3840, 3420, 3015, 780);
    QLabel* aggCaption = at.label(frame6, u"a   /g"_s, 120, 330, 1560);
    at.small(aggCaption, u"a"_s, u"g"_s, 105);
    box(frame6, 13, true, 1680, 300, 1200);

    const auto picture = [&](const QString& name, int x, int y, int width, int height) {
        auto* area = new QFrame(client);
        area->setObjectName(name);
        area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        area->setAutoFillBackground(true);
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, Qt::white);
        area->setPalette(palette);
        return at.place(area, x, y, width, height);
    };
    m_picture1 = picture(u"Picture1"_s, 3840, 4380, 3015, 3135);
    m_picture2 = picture(u"Picture2"_s, 112, 8040, 6735, 3855);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
}

void Form1::buildMenus()
{
    m_menuFile = menuBar()->addMenu(u"File"_s);
    m_menuFile->setObjectName(u"Menù_File"_s);
    m_esci = m_menuFile->addAction(u"Esci"_s);
    m_esci->setObjectName(u"Menù_Esci"_s);
    connect(m_esci, &QAction::triggered, this, [this] { Chiudi(); });

    m_menuHelp = menuBar()->addMenu(u"?"_s);
    m_menuHelp->setObjectName(u"Menù_Help"_s);
    QAction* check = m_menuHelp->addAction(u"Controlla aggiornamenti"_s);
    check->setObjectName(u"Menù_ControllaAggiornamenti"_s);
    connect(check, &QAction::triggered, this, [this] {
        if (m_ended) {
            return;
        }
        setDownloadPanelText(u"controlla aggiornamenti..."_s);
        m_update->ControlliInternet(*this);
    });
}

void Form1::buildStatusBar()
{
    const Twips twips = Twips::forWidget(*this);
    QStatusBar* bar = statusBar();
    bar->setObjectName(u"StatusBar1"_s);
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(twips.y(kStatusBarHeight));
    m_panelUso = new StatusPanel(u"Uso"_s, bar);
    m_panelUso->setFixedWidth(twips.x(1200));
    m_panelUso->setText(u"Uso"_s);
    m_panelUso->setToolTip(u"Uso"_s);
    m_panelTimer = new StatusPanel(u"Timer"_s, bar);
    m_panelTimer->setFixedWidth(twips.x(2000));
    m_panelTimer->setToolTip(u"Tempo di utilizzo"_s);
    m_panelDownload = new StatusPanel(u"Download"_s, bar);
    m_panelDownload->setMinimumWidth(twips.x(1440));
    m_panelDownload->setToolTip(u"Aggiornamenti via internet"_s);
    bar->addWidget(m_panelUso);
    bar->addWidget(m_panelTimer);
    bar->addWidget(m_panelDownload, 1);
}

void Form1::connectControls()
{
    for (QComboBox* designList : {m_combo1, m_combo2, m_combo3}) {
        connect(designList, &QComboBox::activated, this, [this] { Calcola(); });
    }
    connect(m_combo4, &QComboBox::activated, this, [this] { chooseMunicipality(); });
    for (QRadioButton* option : {m_option1, m_option2, m_option3}) {
        connect(option, &QRadioButton::clicked, this, [this] { Filtro(); });
    }
    connect(m_combo5, &QComboBox::activated, this, [this] {
        m_option2->setChecked(true);
        Filtro();
    });
    connect(m_combo6, &QComboBox::activated, this, [this] {
        m_option3->setChecked(true);
        Filtro();
    });
    for (QLineEdit* coordinate : {m_text[1], m_text[2]}) {
        coordinate->installEventFilter(this);
    }
    connect(m_command1, &QPushButton::clicked, this, [this] {
        if (!m_ended) {
            m_exporter->exportToExcel(*this);
        }
    });
    connect(m_timer1, &QTimer::timeout, this, [this] { tick(); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text[1] || watched == m_text[2]) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::KeyRelease
            && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            Calcola();
        } else if (event->type() == QEvent::FocusIn) {
            // Focus coming back from a context menu or another window is no entering of the box:
            // selecting there would make a paste from the box's own menu replace the whole text.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                edit->selectAll();
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString Form1::path(const QString& name) const
{
    return QDir(m_programFolder).filePath(name);
}

bool Form1::startUp()
{
    if (m_startedUp || m_ended) {
        return !m_ended;
    }
    m_startedUp = true;

    // Step failures here are ignored: the folder may exist already.
    common::createWorkFolder(m_workFolder);

    const QString newVersion = path(u"newversion.exe"_s);
    if (isPresent(newVersion)) {
        const QString starter = path(u"Starter.exe"_s);
        // A Starter that cannot be started counts as missing: ending here would end every
        // later start too, while the new version waits for ever.
        if (isPresent(starter)
            && m_launcher->startDetached(
                starter, {QDir::toNativeSeparators(m_programFolder) + u"|Velmaro"_s})) {
            Chiudi();
            return false;
        }
    }
    QFile::remove(newVersion);

    setWindowTitle(u"Velmaro - v. "_s + QString::fromLatin1(ProgramVersion) + u" - by Corvanti"_s);

    if (!writeVersionFile(path(u"Version.txt"_s))) {
        m_dialogs->show(this, u"Errore"_s,
                        u"Si è verificato un errore nell'accesso alla directory in cui è "
                        u"installata l'applicazione: se si utilizza Windows Vista (con UAC "
                        u"attivo) o Windows 7 disinstallare l'applicazione e reinstallarla in "
                        u"una directory accessibile (es.: c:\\corvanti)."_s,
                        common::gui::Dialogs::Icon::Question, common::gui::Dialogs::Buttons::Ok);
        endRun();
        return false;
    }

    m_stats = common::UsageStats::load(fsPath(path(u"Uso.dat"_s)));
    m_statsLoaded = true;
    m_stats.noteRunStart(*m_clock);

    caricaCatalogo();
    Filtro();
    CaricaDatabase();
    selectItem(*m_combo1, u"50"_s);
    selectItem(*m_combo2, u"II"_s);
    selectItem(*m_combo3, u"SLV"_s);
    m_update->ControlliInternet(*this);
    if (m_ended) {
        return false; // the update client handed over to Downloader
    }
    makeSubfolder(m_programFolder, u"Modelli"_s);
    makeSubfolder(path(u"Modelli"_s), u"Excel"_s);
    m_panelTimer->setPicture(QPixmap(path(u"Timer.bmp"_s)));
    m_panelDownload->setPicture(QPixmap(path(u"Internet.bmp"_s)));
    m_timer1->start();
    return true;
}

void Form1::caricaCatalogo()
{
    m_catalogue = catalogue::loadCatalogue(fsPath(path(u"Database.mdb"_s)));
    QStringList regions;
    for (std::size_t i = 1; i < m_catalogue.Regioni.size(); ++i) {
        regions.append(fromStd(m_catalogue.Regioni[i].Regione));
    }
    m_combo6->replaceAll(regions);
    QStringList provinces;
    for (std::size_t i = 1; i < m_catalogue.Province.size(); ++i) {
        provinces.append(fromStd(m_catalogue.Province[i].Provincia));
    }
    m_combo5->replaceAll(provinces);
    m_combo4->clearAll();
}

void Form1::CaricaDatabase()
{
    m_grid = engine::loadHazardGrid(fsPath(path(u"Database.mdb"_s)));
    m_computer = std::make_unique<engine::SiteComputer>(m_grid, fsPath(path(u"Database.mdb"_s)));
    m_maps->Draw(*this);
}

void Form1::Filtro()
{
    if (m_ended) {
        return;
    }
    catalogue::FilterOption option = catalogue::FilterOption::NoneSelected;
    if (m_option1->isChecked()) {
        option = catalogue::FilterOption::Nessuno;
    } else if (m_option2->isChecked()) {
        option = catalogue::FilterOption::Provincia;
    } else if (m_option3->isChecked()) {
        option = catalogue::FilterOption::Regione;
    }
    const std::optional<std::vector<std::string>> texts = catalogue::Filtro(
        m_catalogue, option, toStd(m_combo5->currentText()), toStd(m_combo6->currentText()));
    if (!texts) {
        return;
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(texts->size()));
    for (const std::string& text : *texts) {
        items.append(fromStd(text));
    }
    m_combo4->replaceAll(std::move(items));
}

void Form1::chooseMunicipality()
{
    if (m_ended) {
        return;
    }
    m_text[14]->clear();
    m_text[15]->clear();
    const catalogue::MunicipalityChoice choice =
        catalogue::chooseMunicipality(m_catalogue, toStd(m_combo4->currentText()));
    if (choice.latitude) {
        m_text[2]->setText(fromStd(*choice.latitude));
    }
    if (choice.longitude) {
        m_text[1]->setText(fromStd(*choice.longitude));
    }
    m_text[14]->setText(fromStd(choice.province));
    m_text[15]->setText(fromStd(choice.region));
    m_siteText1 = m_text[1]->text();
    m_siteText2 = m_text[2]->text();
    Calcola();
}

void Form1::Calcola()
{
    if (m_ended) {
        return;
    }
    if (!m_computer) {
        m_computer =
            std::make_unique<engine::SiteComputer>(m_grid, fsPath(path(u"Database.mdb"_s)));
    }
    // Province and region belong to the coordinates they came with: once the user has changed
    // either box, a site typed after a Sardinian municipality must not get Sardinian values.
    if (m_text[1]->text() != m_siteText1 || m_text[2]->text() != m_siteText2) {
        m_text[14]->clear();
        m_text[15]->clear();
        m_siteText1 = m_text[1]->text();
        m_siteText2 = m_text[2]->text();
    }
    const engine::SiteInput input{.longitudeText = toStd(m_text[1]->text()),
                                  .latitudeText = toStd(m_text[2]->text()),
                                  .regionText = toStd(m_text[15]->text()),
                                  .nominalLife = toStd(m_combo1->currentText()),
                                  .useClass = toStd(m_combo2->currentText()),
                                  .limitState = toStd(m_combo3->currentText())};
    m_output = m_computer->Calcola(input);
    // Boxes Text3..Text13 in order.
    const std::string* texts[] = {&m_output.referencePeriod,
                                  &m_output.exceedanceProbability,
                                  &m_output.returnPeriod,
                                  &m_output.nearestCode,
                                  &m_output.nearestLongitude,
                                  &m_output.nearestLatitude,
                                  &m_output.nearestDistance,
                                  &m_output.agMs2,
                                  &m_output.f0,
                                  &m_output.tcStar,
                                  &m_output.agG};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        m_text[i + 3]->setText(fromStd(*texts[i]));
    }
    // The point's coordinates are compared with "." but shown with the user's decimal mark.
    const QString mark = QLocale().decimalPoint();
    for (const int box : {7, 8}) {
        m_text[box]->setText(m_text[box]->text().replace(u'.', mark));
    }
    // A database failure leaves the parameter boxes empty; the user is told nothing more.
    if (m_output.drawRequested) {
        m_maps->Draw(*this);
    }
    for (const std::function<void()>& listener : m_listeners) {
        listener();
    }
}

void Form1::selectItem(QComboBox& list, const QString& text)
{
    const int index = list.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        return;
    }
    list.setCurrentIndex(index);
    Calcola();
}

void Form1::tick()
{
    if (m_ended) {
        return;
    }
    const common::UsageStats::TickTexts texts = m_stats.tickTexts(*m_clock);
    m_panelUso->setText(texts.uses);
    m_panelTimer->setText(texts.timer);
}

void Form1::Chiudi()
{
    if (m_ended) {
        return;
    }
    if (m_statsLoaded) {
        // A failed write keeps the old file whole; the run ends all the same.
        (void)m_stats.save(fsPath(path(u"Uso.dat"_s)), *m_clock);
    }
    deleteTmpFiles(m_programFolder);
    endRun();
}

void Form1::endWithoutShutDown()
{
    if (!m_ended) {
        endRun();
    }
}

void Form1::endRun()
{
    m_ended = true;
    m_timer1->stop();
    hide();
    emit runEnded();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Chiudi();
    event->accept();
}

QString Form1::controlText(const QString& objectName) const
{
    bool ok = false;
    if (objectName.startsWith(u"Text"_s)) {
        const int number = objectName.mid(4).toInt(&ok);
        if (ok && number >= 1 && number <= 15
            && objectName == u"Text"_s + QString::number(number)) {
            return m_text[static_cast<std::size_t>(number)]->text();
        }
        return {};
    }
    const QComboBox* lists[] = {m_combo1, m_combo2, m_combo3, m_combo4, m_combo5, m_combo6};
    for (const QComboBox* list : lists) {
        if (list->objectName() == objectName) {
            return list->currentText();
        }
    }
    return {};
}

void Form1::selectLimitState(const QString& limitState)
{
    if (!m_ended) {
        selectItem(*m_combo3, limitState);
    }
}

void Form1::addCalcolaListener(std::function<void()> listener)
{
    if (listener) {
        m_listeners.push_back(std::move(listener));
    }
}

QAction* Form1::addMenuItem(const QString& menuObjectName, const QString& caption)
{
    if (menuObjectName == m_menuHelp->objectName()) {
        return m_menuHelp->addAction(caption);
    }
    if (menuObjectName != m_menuFile->objectName()) {
        return nullptr;
    }
    // "Esci" stays the last item of "File", set apart by a separator once others join it.
    if (m_esciSeparator == nullptr) {
        m_esciSeparator = m_menuFile->insertSeparator(m_esci);
    }
    auto* item = new QAction(caption, m_menuFile);
    m_menuFile->insertAction(m_esciSeparator, item);
    return item;
}

QString Form1::downloadPanelText() const
{
    return m_panelDownload->text();
}

void Form1::setDownloadPanelText(const QString& text)
{
    m_panelDownload->setText(text);
}

} // namespace velmaro::window
