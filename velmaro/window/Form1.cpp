#include "velmaro/window/Form1.h"

#include "common/Clock.h"
#include "common/ItemFile.h"
#include "common/PathText.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/platform/ReplaceFile.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/ValueSourceNote.h"
#include "velmaro/window/CopiedValues.h"
#include "velmaro/window/ExportSink.h"
#include "velmaro/window/LimitStatesTable.h"
#include "velmaro/window/MapPane.h"
#include "velmaro/window/MarkedCaption.h"
#include "velmaro/window/Pictures.h"
#include "velmaro/window/ProgramFolder.h"
#include "velmaro/window/ProgramVersion.h"
#include "velmaro/window/SearchPopup.h"
#include "velmaro/window/SortedComboBox.h"
#include "velmaro/window/StatusPanel.h"
#include "velmaro/window/Twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace velmaro::window {

using namespace Qt::StringLiterals;

namespace {

// Design sizes in twips.
constexpr int kClientWidth = 6960;
constexpr int kClientHeight = 12495;
constexpr int kStatusBarHeight = 375;
// The maps' least height: room for a few of their labels on a short screen.
constexpr int kLeastMapHeight = 1200;
// Pixels between and around the frames and rows.
constexpr int kSpacing = 4;
constexpr int kRowSpacing = 3;
constexpr int kFrameMargin = 6;
// A guess at the system's window border before the window is first shown.
constexpr int kWindowBorder = 8;
constexpr int kTitleBarGuess = 32;

const QColor kLockedGrey(224, 224, 224);

using common::fsPath;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toStd(const QString& text)
{
    return text.toStdString();
}

} // namespace

namespace {

// A label of one line that shows as much of its text as fits, ending in "…" when cut.
class OneLineLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QGroupBox* frame(const QString& name, const QString& title)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(name);
    return group;
}

// A grid of caption and box rows inside `group`, compact enough for a short screen.
QGridLayout* rows(QGroupBox& group)
{
    auto* grid = new QGridLayout(&group);
    grid->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    return grid;
}

QComboBox* designList(const QString& name, const QStringList& items)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

// A white drawing area that takes what room the window has to spare.
QFrame* drawingArea(const QString& name, QSize designSize, QSize leastSize)
{
    auto* area = new QFrame;
    area->setObjectName(name);
    area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::white);
    area->setPalette(palette);
    area->setMinimumSize(leastSize.boundedTo(designSize));
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setProperty("designSize", designSize);
    return area;
}

} // namespace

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
    // A small dialog font keeps every control reachable on a short laptop screen. All of it is
    // the window's own, so a later change of the application's font cannot reach the window.
    QFont font = this->font();
    font.setPointSizeF(8.0);
    font.setResolveMask(QFont::AllPropertiesResolved);
    setFont(font);
    buildControls();
    buildMenus();
    buildStatusBar();
    connectControls();
    // The menus and the lists' popups are windows of their own, which take the application's
    // font unless given the window's.
    for (QMenu* menu : {m_menuFile, m_menuHelp}) {
        menu->setFont(font);
    }
    for (QComboBox* list : findChildren<QComboBox*>()) {
        list->view()->setFont(font);
    }
    fitToScreen();
    m_maps->attach(*this, *m_picture1, *m_picture2);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    const Twips twips = Twips::forWidget(*this);
    m_text.assign(16, nullptr);
    const auto box = [&](int number, bool locked) {
        auto* edit = new QLineEdit;
        edit->setObjectName(u"Text"_s + QString::number(number));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (locked) {
            edit->setReadOnly(true);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, kLockedGrey);
            edit->setPalette(palette);
            edit->setCursor(Qt::ArrowCursor);
        }
        m_text[static_cast<std::size_t>(number)] = edit;
        return edit;
    };

    // Left column: "Ricerca per comune".
    QGroupBox* frame5 = frame(u"Frame5"_s, u"Ricerca per comune"_s);
    QGridLayout* grid5 = rows(*frame5);
    m_combo4 = new SortedComboBox;
    m_combo4->setObjectName(u"Combo4"_s);
    m_combo4->setEditable(true);
    m_combo4->clearAll();
    m_searchPopup = new SearchPopup(*m_combo4);
    grid5->addWidget(m_combo4, 0, 0, 1, 2);
    grid5->addWidget(caption(u"Provincia"_s), 1, 0);
    grid5->addWidget(box(14, true), 1, 1);
    m_text[14]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid5->addWidget(caption(u"Regione"_s), 2, 0);
    grid5->addWidget(box(15, true), 2, 1);
    m_text[15]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid5->setColumnStretch(1, 1);

    // "Ricerca con filtro".
    QGroupBox* frame7 = frame(u"Frame7"_s, u"Ricerca con filtro"_s);
    QGridLayout* grid7 = rows(*frame7);
    m_option1 = new QRadioButton(u"nessuno"_s);
    m_option2 = new QRadioButton(u"provincia"_s);
    m_option3 = new QRadioButton(u"regione"_s);
    m_option1->setObjectName(u"Option1"_s);
    m_option2->setObjectName(u"Option2"_s);
    m_option3->setObjectName(u"Option3"_s);
    auto* options = new QButtonGroup(frame7);
    options->addButton(m_option1);
    options->addButton(m_option2);
    options->addButton(m_option3);
    m_option1->setChecked(true);
    m_combo5 = new SortedComboBox;
    m_combo5->setObjectName(u"Combo5"_s);
    m_combo6 = new SortedComboBox;
    m_combo6->setObjectName(u"Combo6"_s);
    grid7->addWidget(m_option1, 0, 0);
    grid7->addWidget(m_option2, 1, 0);
    grid7->addWidget(m_combo5, 1, 1);
    grid7->addWidget(m_option3, 2, 0);
    grid7->addWidget(m_combo6, 2, 1);
    grid7->setColumnStretch(1, 1);

    // "Coordinate geografiche sito (sessadecimali)", with room below the two rows for what
    // qualifies the coordinates.
    QGroupBox* frame1 = frame(u"Frame1"_s, u"Coordinate geografiche sito (sessadecimali)"_s);
    QGridLayout* grid1 = rows(*frame1);
    grid1->addWidget(caption(u"Latitudine [DEG}"_s), 0, 0);
    grid1->addWidget(box(2, false), 0, 1);
    grid1->addWidget(caption(u"N"_s), 0, 2);
    grid1->addWidget(caption(u"Longitudine [DEG]"_s), 1, 0);
    grid1->addWidget(box(1, false), 1, 1);
    grid1->addWidget(caption(u"E"_s), 1, 2);
    m_text[1]->setToolTip(u"Angolo sessadecimale"_s);
    m_text[2]->setToolTip(u"Angolo sessadecimale"_s);
    grid1->setColumnStretch(1, 1);
    m_siteNotes = new QVBoxLayout;
    m_siteNotes->setObjectName(u"SiteNotes"_s);
    m_siteNotes->setSpacing(kRowSpacing);
    // The datum of the typed coordinates: the grid's ED50 unless the user says WGS84.
    m_datum = new QComboBox;
    m_datum->setObjectName(u"Datum"_s);
    m_datum->addItems({u"ED50 (reticolo)"_s, u"WGS84 (GPS, mappe web)"_s});
    // As wide as "ED50 (reticolo)": the list shows the whole texts, the boxes keep their width.
    m_datum->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_datum->setMinimumContentsLength(15);
    m_datum->view()->setMinimumWidth(m_datum->view()->sizeHintForColumn(0) + 8);
    for (QLineEdit* coordinate : {m_text[1], m_text[2]}) {
        coordinate->setMinimumWidth(twips.x(1320));
    }
    grid1->addWidget(caption(u"Datum"_s), 0, 3);
    grid1->addWidget(m_datum, 1, 3);
    grid1->addLayout(m_siteNotes, 2, 0, 1, 4);
    // Why the values are empty, on one line that never widens the window; the tool tip holds
    // the whole text when the line is too short for it.
    m_siteNote = new OneLineLabel;
    m_siteNote->setTextFormat(Qt::PlainText);
    m_siteNote->setObjectName(u"SiteNote"_s);
    m_siteNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_siteNote->setMinimumHeight(m_siteNote->fontMetrics().lineSpacing());
    m_siteNotes->addWidget(m_siteNote);

    // "Parametri vari": the design situation.
    QGroupBox* frame3 = frame(u"Frame3"_s, u"Parametri vari"_s);
    QGridLayout* grid3 = rows(*frame3);
    struct Row
    {
        QString caption;
        QString symbol;
        QString mark; // the small characters laid over the symbol
        bool leadingBlanks;
    };
    const Row designRows[] = {
        {u"Vita nominale [anni]"_s, u"V"_s, u"   N"_s, true},
        {u"Classe d'uso"_s, QString(), QString(), false},
        {u"Periodo di rif. [anni]"_s, u"V"_s, u"R"_s, false},
        {u"Stato limite"_s, QString(), QString(), false},
        {u"Prob. di superamento"_s, u"P"_s, u"Vr"_s, false},
        {u"Periodo di ritorno [anni]"_s, u"T"_s, u"R"_s, false},
    };
    m_combo1 = designList(u"Combo1"_s, {u"10"_s, u"50"_s, u"100"_s});
    m_combo2 = designList(u"Combo2"_s, {u"I "_s, u"II"_s, u"III"_s, u"IV"_s});
    m_combo3 = designList(u"Combo3"_s, {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s});
    QWidget* designFields[] = {m_combo1, m_combo2,     box(3, true),
                               m_combo3, box(4, true), box(5, true)};
    for (int i = 0; i < 6; ++i) {
        const Row& row = designRows[i];
        grid3->addWidget(caption(row.caption), i, 0);
        if (!row.symbol.isEmpty()) {
            auto* symbol = new MarkedCaption(row.symbol);
            symbol->addMark(row.leadingBlanks ? QString() : row.symbol, row.mark);
            grid3->addWidget(symbol, i, 1);
        }
        designFields[i]->setMinimumWidth(twips.x(1080));
        grid3->addWidget(designFields[i], i, 2);
    }
    grid3->setColumnStretch(2, 1);

    m_command1 = new QPushButton(u"Esporta in Excel"_s);
    m_command1->setObjectName(u"Command1"_s);
    m_copiaValori = new QPushButton(u"Copia valori"_s);
    m_copiaValori->setObjectName(u"CopiaValori"_s);

    // Right column: "Sito più vicino".
    QGroupBox* frame2 = frame(u"Frame2"_s, u"Sito più vicino"_s);
    QGridLayout* grid2 = rows(*frame2);
    const int nearRows[] = {6, 8, 7, 9};
    const QString nearCaptions[] = {u"ID"_s, u"Latitudine [DEG}"_s, u"Longitudine [DEG]"_s,
                                    u"Distanza [km]"_s};
    for (int i = 0; i < 4; ++i) {
        grid2->addWidget(caption(nearCaptions[i]), i, 0);
        grid2->addWidget(box(nearRows[i], true), i, 1);
    }
    grid2->setColumnStretch(1, 1);

    // "Parametri spettrali interpolati", with room below for where the values come from.
    QGroupBox* frame4 = frame(u"Frame4"_s, u"Parametri spettrali interpolati"_s);
    QGridLayout* grid4 = rows(*frame4);
    auto* agCaption = new MarkedCaption(u"a    [m/s  ]"_s);
    agCaption->addMark(u"a"_s, u"g"_s);
    agCaption->addMark(u"a    [m/s"_s, u"2"_s, MarkedCaption::Place::Above);
    auto* f0Caption = new MarkedCaption(u"F"_s);
    f0Caption->addMark(u"F"_s, u"0"_s);
    auto* tcCaption = new MarkedCaption(u"T  * [s]"_s);
    tcCaption->addMark(QString(), u"   C"_s);
    QWidget* spectralCaptions[] = {agCaption, f0Caption, tcCaption};
    for (int i = 0; i < 3; ++i) {
        grid4->addWidget(spectralCaptions[i], i, 0);
        grid4->addWidget(box(10 + i, true), i, 1);
    }
    grid4->setColumnStretch(1, 1);
    m_resultNotes = new QVBoxLayout;
    m_resultNotes->setObjectName(u"ResultNotes"_s);
    m_resultNotes->setSpacing(kRowSpacing);
    grid4->addLayout(m_resultNotes, 3, 0, 1, 2);
    // Where the values come from, wrapped rather than cut: the island's name must show.
    m_valueSource = new QLabel;
    m_valueSource->setTextFormat(Qt::PlainText);
    m_valueSource->setObjectName(u"ValueSource"_s);
    m_valueSource->setWordWrap(true);
    m_valueSource->setVisible(false);
    m_resultNotes->addWidget(m_valueSource);

    // "Altri valori".
    QGroupBox* frame6 = frame(u"Frame6"_s, u"Altri valori"_s);
    QGridLayout* grid6 = rows(*frame6);
    auto* aggCaption = new MarkedCaption(u"a   /g"_s);
    aggCaption->addMark(u"a"_s, u"g"_s);
    grid6->addWidget(aggCaption, 0, 0);
    grid6->addWidget(box(13, true), 0, 1);
    grid6->setColumnStretch(1, 1);

    for (int number : {6, 7, 8, 9, 10, 11, 12, 13}) {
        m_text[static_cast<std::size_t>(number)]->setMinimumWidth(twips.x(1080));
    }
    m_picture1 = drawingArea(u"Picture1"_s, QSize(twips.x(3015), twips.y(3135)),
                             QSize(twips.x(3015), twips.y(kLeastMapHeight)));
    m_picture2 = drawingArea(u"Picture2"_s, QSize(twips.x(6735), twips.y(3855)),
                             QSize(twips.x(3015), twips.y(kLeastMapHeight)));

    // The two columns side by side, the local map below both; the maps take the extra room.
    auto* left = new QVBoxLayout;
    left->setSpacing(kSpacing);
    for (QWidget* part : std::initializer_list<QWidget*>{frame5, frame7, frame1, frame3}) {
        left->addWidget(part);
    }
    // The two buttons share a row, which the left column has to spare on a short screen.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    buttons->addWidget(m_command1, 1);
    buttons->addWidget(m_copiaValori);
    left->addLayout(buttons);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(kSpacing);
    // "Stati limite": the four limit states at a glance, and the copy of the values.
    QGroupBox* limitStates = frame(u"FrameStatiLimite"_s, u"Stati limite"_s);
    auto* limitStatesRows = new QVBoxLayout(limitStates);
    limitStatesRows->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    limitStatesRows->setSpacing(kRowSpacing);
    m_statiLimite = new LimitStatesTable;
    m_statiLimite->setObjectName(u"StatiLimite"_s);
    limitStatesRows->addWidget(m_statiLimite);
    for (QWidget* part : std::initializer_list<QWidget*>{frame2, frame4, frame6, limitStates}) {
        right->addWidget(part);
    }
    right->addWidget(m_picture1, 1);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(kSpacing);
    columns->addLayout(left, twips.x(3600));
    columns->addLayout(right, twips.x(3015));
    auto* client = new QWidget;
    client->setObjectName(u"Client"_s);
    auto* whole = new QVBoxLayout(client);
    whole->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    whole->setSpacing(kSpacing);
    // The grid map beside the frames and the local map below share the room a larger window has.
    whole->addLayout(columns, 1);
    whole->addWidget(m_picture2, 1);

    // On a screen too small even for the least sizes, the window scrolls instead of cutting off.
    auto* scroller = new QScrollArea;
    scroller->setObjectName(u"ClientScroller"_s);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(client);
    setCentralWidget(scroller);
    m_client = client;

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
}

void Form1::fitToScreen()
{
    const Twips twips = Twips::forWidget(*this);
    // The menu bar and the status bar, measured where the window's layout puts them.
    layout()->setGeometry(rect());
    const QSize chrome(0, menuBar()->height() + statusBar()->height());
    const QSize design =
        QSize(twips.x(kClientWidth), twips.y(kClientHeight - kStatusBarHeight)) + chrome;
    QSize size = design.expandedTo(m_client->minimumSizeHint() + chrome);
    const QScreen* where = screen();
    if (where == nullptr) {
        resize(size);
        placeControls();
        return;
    }
    // Before the first show the system's title bar and borders can only be estimated.
    const QRect area = where->availableGeometry();
    const QSize known = frameGeometry().size() - geometry().size();
    const QSize frameExtra = known.expandedTo(QSize(2 * kWindowBorder, kTitleBarGuess));
    size = size.boundedTo(area.size() - frameExtra);
    resize(size);
    if (!testAttribute(Qt::WA_Moved)) {
        // A default position near the bottom or right edge would cut the status bar off.
        const QPoint corner = pos();
        const int x =
            std::clamp(corner.x(), area.left(),
                       std::max(area.left(), area.right() + 1 - size.width() - frameExtra.width()));
        const int y = std::clamp(
            corner.y(), area.top(),
            std::max(area.top(), area.bottom() + 1 - size.height() - frameExtra.height()));
        move(x, y);
        setAttribute(Qt::WA_Moved, false);
    }
    placeControls();
}

void Form1::placeControls()
{
    // The controls get their places before the first show too, where tests and the start-up
    // already use them.
    layout()->setGeometry(rect());
    m_client->resize(centralWidget()->size().expandedTo(m_client->minimumSizeHint()));
    // A hidden widget lays out its children only when shown: parents come before children here.
    m_client->layout()->setGeometry(m_client->rect());
    for (QWidget* part : m_client->findChildren<QWidget*>()) {
        if (part->layout() != nullptr) {
            part->layout()->setGeometry(part->rect());
        }
    }
}

void Form1::showEvent(QShowEvent* event)
{
    // The screen the window opens on is known for certain only now.
    if (!m_fitted) {
        m_fitted = true;
        fitToScreen();
    }
    QMainWindow::showEvent(event);
}

void Form1::buildMenus()
{
    // Alt+F and Alt+? open the menus instead of typing into the box that has the focus.
    m_menuFile = menuBar()->addMenu(u"&File"_s);
    m_menuFile->setObjectName(u"Menù_File"_s);
    m_esci = m_menuFile->addAction(u"Esci"_s);
    m_esci->setObjectName(u"Menù_Esci"_s);
    connect(m_esci, &QAction::triggered, this, [this] { Chiudi(); });

    m_menuHelp = menuBar()->addMenu(u"&?"_s);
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
    connect(m_datum, &QComboBox::activated, this, [this] {
        // A folder that cannot be written keeps the choice for this run only.
        const std::string_view text = engine::datumText(datum());
        (void)common::Settings::storeSiteDatum(
            m_programFolder, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        Calcola();
    });
    connect(m_searchPopup, &SearchPopup::picked, this, [this](const QString& text) {
        const int index = m_combo4->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            m_combo4->setCurrentIndex(index);
            chooseMunicipality();
        }
    });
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
    // Ctrl+C copies the values wherever no text box takes it for its own selection.
    auto* copy = new QAction(u"Copia valori"_s, this);
    copy->setObjectName(u"CopiaValoriAction"_s);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    addAction(copy);
    m_copiaValori->setToolTip(
        u"Copia valori (%1)"_s.arg(copy->shortcut().toString(QKeySequence::NativeText)));
    connect(copy, &QAction::triggered, this, &Form1::copiaValori);
    connect(m_copiaValori, &QPushButton::clicked, this, &Form1::copiaValori);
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

void Form1::tellFailedHandoverOnce(const QString& marker)
{
    QFile in(marker);
    if (in.open(QIODevice::ReadOnly) && in.readAll().startsWith("told")) {
        return;
    }
    in.close();
    m_dialogs->show(this, u"Aggiornamento"_s,
                    u"Non è stato possibile installare la nuova versione del programma: si "
                    u"continua con la versione attuale."_s,
                    common::gui::Dialogs::Icon::Information, common::gui::Dialogs::Buttons::Ok);
    (void)common::writeFileAtomically(fsPath(marker), "told\n");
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
    const QString failedMarker = path(u"newversion.failed"_s);
    const bool handOverFailed = QFileInfo::exists(failedMarker);
    if (isPresent(newVersion) && !handOverFailed) {
        const QString starter = path(u"Starter.exe"_s);
        // A Starter that cannot be started counts as missing: ending here would end every
        // later start too, while the new version waits for ever.
        if (isPresent(starter)
            && m_launcher->startDetached(
                starter, common::starterArguments(m_programFolder, u"Velmaro"_s,
                                                  QCoreApplication::applicationPid()))) {
            Chiudi();
            return false;
        }
    }
    // A program that was running when its replacement came was moved aside; it has ended now.
    common::platform::removeAsideCopy(fsPath(path(u"Velmaro.exe"_s)));
    if (isPresent(newVersion) && handOverFailed) {
        // Starter could not put it in place: run as installed, keep it for a later attempt.
        tellFailedHandoverOnce(failedMarker);
    } else {
        QFile::remove(newVersion);
        QFile::remove(failedMarker); // it spoke of a version that is gone
    }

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
    const bool wgs84 = common::Settings::load(m_programFolder).siteDatum() == u"WGS84"_s;
    m_datum->setCurrentIndex(wgs84 ? 1 : 0);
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
    m_searchPopup->setSearch(catalogue::MunicipalitySearch(m_catalogue, *texts));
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
    // The municipality box no longer names the site either.
    if (m_text[1]->text() != m_siteText1 || m_text[2]->text() != m_siteText2) {
        m_text[14]->clear();
        m_text[15]->clear();
        m_combo4->setCurrentIndex(-1);
        m_combo4->clearEditText();
        m_siteText1 = m_text[1]->text();
        m_siteText2 = m_text[2]->text();
    }
    m_output = m_computer->Calcola(siteInput());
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
    // Before any site is given (at start-up, or both boxes cleared) there is no error to report,
    // only what to do.
    const bool noSiteYet = m_text[1]->text().trimmed().isEmpty()
                           && m_text[2]->text().trimmed().isEmpty()
                           && m_output.emptyReason == engine::EmptyReason::InvalidCoordinate;
    const QString note =
        noSiteYet ? u"Nessun sito: scegliere un comune o digitare latitudine e longitudine"_s
                  : fromStd(engine::emptyResultNote(m_output));
    m_siteNote->setText(note);
    m_siteNote->setToolTip(note);
    // Only the values that do not come from the grid shown above need saying where they come from.
    const bool fixedValues = m_output.source == engine::ValueSource::Island
                             || m_output.source == engine::ValueSource::Region;
    m_valueSource->setText(fixedValues ? fromStd(engine::valueSourceNote(m_output)) : QString());
    m_valueSource->setVisible(fixedValues);
    // Empty boxes empty the maps too: the previous site must not stay on them.
    const bool empty = m_output.emptyReason != engine::EmptyReason::None;
    if (m_output.drawRequested || (empty && m_mapsShowSite)) {
        m_mapsShowSite = m_output.drawRequested;
        m_maps->Draw(*this);
    }
    m_limitStates = engine::computeLimitStates(*m_computer, siteInput());
    m_statiLimite->showValues(m_limitStates, m_combo3->currentText());
    m_datum->setToolTip(fromStd(engine::datumDescription(m_output)));
    emit siteComputed(siteState());
}

engine::Datum Form1::datum() const
{
    return m_datum->currentIndex() == 1 ? engine::Datum::Wgs84 : engine::Datum::Ed50;
}

engine::SiteInput Form1::siteInput() const
{
    return {.longitudeText = toStd(m_text[1]->text()),
            .latitudeText = toStd(m_text[2]->text()),
            .regionText = toStd(m_text[15]->text()),
            .nominalLife = toStd(m_combo1->currentText()),
            .useClass = toStd(m_combo2->currentText()),
            .limitState = toStd(m_combo3->currentText()),
            .datum = datum()};
}

SiteState Form1::siteState() const
{
    const engine::Island* island = nullptr;
    if (m_computer && m_output.islandIndex) {
        island = &m_computer->islands().islands()[*m_output.islandIndex];
    }
    return {.input = siteInput(),
            .output = m_output,
            .province = toStd(m_text[14]->text()),
            .municipality = toStd(m_combo4->currentText()),
            .island = island};
}

void Form1::copiaValori()
{
    if (!m_ended) {
        QGuiApplication::clipboard()->setText(
            copiedValuesText(siteState(), m_limitStates, QLocale()));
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

void Form1::typeSite(const QString& latitude, const QString& longitude)
{
    QLineEdit* latitudeBox = m_text[2];
    QLineEdit* longitudeBox = m_text[1];
    if (m_ended || latitudeBox->isReadOnly() || longitudeBox->isReadOnly()) {
        return;
    }
    latitudeBox->setText(latitude);
    emit latitudeBox->textEdited(latitude);
    longitudeBox->setText(longitude);
    emit longitudeBox->textEdited(longitude);
    // The site is computed when a key is released in a coordinate box.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    QCoreApplication::sendEvent(longitudeBox, &release);
}

void Form1::addCalcolaListener(std::function<void()> listener)
{
    if (listener) {
        connect(this, &Form1::siteComputed, this,
                [listener = std::move(listener)](const SiteState&) { listener(); });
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
