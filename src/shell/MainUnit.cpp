/*
 * Builds the main window: a fixed-size client area with six maintenance and query buttons, the
 * schedule overview grid, the auto-purge check box and a menu bar. Every form it opens shares one
 * AppContext whose store points at the window's own DataStore. After construction, FormCreate must
 * be called with the start-up folders. It loads Size.ini, prepares the data folders, undoes an
 * interrupted restore, loads the masters and the schedule, and runs the password gate. The buttons
 * and most menu items open modal forms on the same context. The store's customersChanged and
 * scheduleChanged signals both rebuild the overview through Yotei_Load. Closing runs the
 * housekeeping once, guarded against re-entry.
 */
#include "MainUnit.h"

#include "IniUnit.h"
#include "VerUnit.h"
#include "backup/BkupUnit.h"
#include "backup/RestoreUnit.h"
#include "ledger/ImportUnit.h"
#include "ledger/Sub_UserSelUnit.h"
#include "masters/Sub_MenSekoUnit.h"
#include "masters/Sub_MenZairyoUnit.h"
#include "masters/TantoUnit.h"
#include "password/PassGUnit.h"
#include "password/PassWUnit.h"
#include "queries/IventUnit.h"
#include "queries/YoteiMUnit.h"
#include "queries/YoteiUnit.h"
#include "store/app/Startup.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"
#include "store/care/Housekeeping.h"
#include "store/care/Restore.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/GridSort.h"
#include "store/rules/Overview.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace kivora {

namespace {

// Size of the client area. With the fixed size constraint, the window is this area plus the menu
// bar and frame.
constexpr int kClientWidth = 1169;
constexpr int kClientHeight = 612;

} // namespace

TMainForm::TMainForm(MainState& state, Services services, QWidget* parent)
    : QMainWindow(parent), state_(state), context_{state, services, 500} {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kivora!　顧客管理・予定管理システム"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // Every dialog reaches the data through context_.store, so this must be set before any of them
    // can open.
    context_.store = &store_;
    // Both signals end in a full Yotei_Load, so any saved customer or schedule rebuilds the whole
    // overview.
    connect(&store_, &DataStore::customersChanged, this, &TMainForm::customersChanged);
    connect(&store_, &DataStore::scheduleChanged, this, &TMainForm::Yotei_Load);
    buildControls();
    buildMenu();
    // A fixed border: the window keeps the size of its client area and menu.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centres the window only on its first show; later shows keep the current position.
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* shown = screen()) {
        // The frame geometry is used so the title bar and border count in the centring.
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

TMainForm::~TMainForm() = default;

void TMainForm::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    QFont headingFont = font();
    headingFont.setPointSize(11);
    headingFont.setBold(true);
    auto* label1 = makeLabel(client, QStringLiteral("Label1"), QStringLiteral("メンテナンス"),
                             {14, 12, 180, 22});
    label1->setFont(headingFont);
    SpeedB_User = makeButton(client, QStringLiteral("SpeedB_User"),
                             QStringLiteral("顧客台帳　　　"), {14, 38, 180, 44});
    SpeedB_Sekou = makeButton(client, QStringLiteral("SpeedB_Sekou"), QString(), {14, 88, 180, 44});
    SpeedB_Zairyo =
        makeButton(client, QStringLiteral("SpeedB_Zairyo"), QString(), {14, 138, 180, 44});
    SpeedB_YoyeiM = makeButton(client, QStringLiteral("SpeedB_YoyeiM"),
                               QStringLiteral("　予定一覧　　"), {14, 188, 180, 44});
    auto* label2 =
        makeLabel(client, QStringLiteral("Label2"), QStringLiteral("問合せ"), {14, 250, 180, 22});
    label2->setFont(headingFont);
    SpeedB_Yotei = makeButton(client, QStringLiteral("SpeedB_Yotei"),
                              QStringLiteral("　予定確認　　"), {14, 276, 180, 44});
    SpeedB_Ivent = makeButton(client, QStringLiteral("SpeedB_Ivent"),
                              QStringLiteral("顧客フォローアップ"), {14, 326, 180, 44});
    // The six buttons share an 11-point font and left-aligned captions with the same padding.
    for (QPushButton* button :
         {SpeedB_User, SpeedB_Sekou, SpeedB_Zairyo, SpeedB_YoyeiM, SpeedB_Yotei, SpeedB_Ivent}) {
        QFont buttonFont = font();
        buttonFont.setPointSize(11);
        button->setFont(buttonFont);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 14px;"));
    }
    connect(SpeedB_User, &QPushButton::clicked, this, &TMainForm::SpeedB_UserClick);
    connect(SpeedB_Sekou, &QPushButton::clicked, this, &TMainForm::SpeedB_SekouClick);
    connect(SpeedB_Zairyo, &QPushButton::clicked, this, &TMainForm::SpeedB_ZairyoClick);
    connect(SpeedB_YoyeiM, &QPushButton::clicked, this, &TMainForm::SpeedB_YoyeiMClick);
    connect(SpeedB_Yotei, &QPushButton::clicked, this, &TMainForm::SpeedB_YoteiClick);
    connect(SpeedB_Ivent, &QPushButton::clicked, this, &TMainForm::SpeedB_IventClick);

    Lbl_Msg = makeLabel(client, QStringLiteral("Lbl_Msg"), QString(), {14, 540, 180, 60});
    Lbl_Msg->setWordWrap(true);

    auto* label3 =
        makeLabel(client, QStringLiteral("Label3"), QStringLiteral("予定一覧"), {212, 10, 110, 26});
    label3->setFont(headingFont);
    RadioB_S1 = new QRadioButton(QStringLiteral("点検日"), client);
    RadioB_S2 = new QRadioButton(QStringLiteral("住所"), client);
    RadioB_S3 = new QRadioButton(QStringLiteral("担当者"), client);
    const QList<std::pair<QRadioButton*, int>> radios{
        {RadioB_S1, OvDate}, {RadioB_S2, OvAddress}, {RadioB_S3, OvMan}};
    int x = 330;
    int n = 1;
    for (const auto& [radio, column] : radios) {
        radio->setObjectName(QStringLiteral("RadioB_S%1").arg(n++));
        radio->setGeometry(x, 12, 100, 22);
        x += 100;
        // Copied into a plain variable because a structured binding cannot be captured by a lambda
        // before C++20.
        const int sortColumn = column;
        // Sorts only when a button becomes checked. The toggled signal for the button being
        // unchecked is ignored, so one click sorts once.
        connect(radio, &QRadioButton::toggled, this, [this, sortColumn](bool checked) {
            if (checked)
                GridSort(sortColumn);
        });
    }
    overviewModel_ = new RecordTableModel<OverviewEntry>(columns(), this);
    StringGrid1 = new StringGridView(client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(212, 40, 945, 478);
    StringGrid1->setFont(QFont(QStringLiteral("Tahoma"), 12));
    StringGrid1->setGridModel(overviewModel_);
    setupOverviewGrid();
    // Checked after the model is attached, so the toggled handler has a grid to sort. With zero or
    // one record, GridSort leaves it unchanged.
    RadioB_S1->setChecked(true);

    auto* image1 = new QLabel(client);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(212, 528, 20, 20);
    image1->setPixmap(markPicture(QStringLiteral("▲")));
    auto* label4 =
        makeLabel(client, QStringLiteral("Label4"),
                  QStringLiteral("▲切れ　◎１か月以内　○２か月以内"), {238, 526, 420, 24});
    QFont legendFont = font();
    legendFont.setPointSize(11);
    label4->setFont(legendFont);

    CheckB_Auto = new QCheckBox(QStringLiteral("終了時に自動的に過去の予定一覧を削除する"), client);
    CheckB_Auto->setObjectName(QStringLiteral("CheckB_Auto"));
    CheckB_Auto->setGeometry(212, 560, 440, 24);
    Lbl_DataPath =
        makeLabel(client, QStringLiteral("Lbl_DataPath"), QString(), {660, 560, 497, 24});
}

QVector<RecordTableModel<OverviewEntry>::Column> TMainForm::columns() {
    const QStringList headers{QString(),
                              QString(),
                              QStringLiteral("key"),
                              QStringLiteral("顧客コード"),
                              QStringLiteral("次回予定日"),
                              QStringLiteral("内容"),
                              QStringLiteral("顧客名"),
                              QStringLiteral("住所"),
                              QStringLiteral("担当者")};
    // Two narrow mark columns come first, then the key and the customer code with zero width.
    // headers and widths are both indexed up to OverviewColumnCount, so each needs that many
    // entries.
    const int widths[OverviewColumnCount] = {10, 30, 0, 0, 95, 280, 130, 200, 120};
    QVector<RecordTableModel<OverviewEntry>::Column> table;
    for (int column = 0; column < OverviewColumnCount; ++column)
        table.append({headers[column], widths[column], [column](const OverviewEntry& entry) {
                          return overviewColumnText(entry, column);
                      }});
    return table;
}

void TMainForm::setupOverviewGrid() {
    // Row height for the 12-point grid font. FormCreate calls this again after loading.
    StringGrid1->verticalHeader()->setDefaultSectionSize(26);
}

QAction* TMainForm::addMenuItem(QMenu* menu, const QString& name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto addMenu = [bar](const QString& name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(name);
        return menu;
    };
    auto addSeparator = [](QMenu* menu, const QString& name) {
        menu->addSeparator()->setObjectName(name);
    };

    QMenu* n1 = addMenu(QStringLiteral("N1"), QStringLiteral("ファイル"));
    // 終了 goes through close, so it runs the same closeEvent housekeeping as the close box.
    connect(addMenuItem(n1, QStringLiteral("N11"), QStringLiteral("終了")), &QAction::triggered,
            this, &QWidget::close);

    QMenu* n2 = addMenu(QStringLiteral("N2"), QStringLiteral("設定"));
    connect(addMenuItem(n2, QStringLiteral("N10"), QStringLiteral("各種設定")), &QAction::triggered,
            this, &TMainForm::N10Click);
    connect(addMenuItem(n2, QStringLiteral("N12"), QStringLiteral("パスワード登録・変更")),
            &QAction::triggered, this, &TMainForm::N12Click);
    addSeparator(n2, QStringLiteral("N8"));
    connect(addMenuItem(n2, QStringLiteral("N9"), QStringLiteral("ショートカットの作成")),
            &QAction::triggered, this, &TMainForm::N9Click);

    QMenu* n15 = addMenu(QStringLiteral("N15"), QStringLiteral("バックアップ"));
    connect(addMenuItem(n15, QStringLiteral("N16"), QStringLiteral("バックアップログ")),
            &QAction::triggered, this, &TMainForm::N16Click);
    connect(addMenuItem(n15, QStringLiteral("N17"), QStringLiteral("バックアップフォルダ")),
            &QAction::triggered, this, &TMainForm::N17Click);
    addSeparator(n15, QStringLiteral("N18"));
    connect(addMenuItem(n15, QStringLiteral("N19"), QStringLiteral("手動バックアップ")),
            &QAction::triggered, this, &TMainForm::N19Click);
    addSeparator(n15, QStringLiteral("N23"));
    connect(addMenuItem(n15, QStringLiteral("N24"), QStringLiteral("復元リストアー")),
            &QAction::triggered, this, &TMainForm::N24Click);

    QMenu* n3 = addMenu(QStringLiteral("N3"), QStringLiteral("ヘルプ"));
    connect(addMenuItem(n3, QStringLiteral("N4"), QStringLiteral("取扱説明書")),
            &QAction::triggered, this, &TMainForm::N4Click);
    addSeparator(n3, QStringLiteral("N5"));
    connect(addMenuItem(n3, QStringLiteral("N7"), QStringLiteral("バージョン情報")),
            &QAction::triggered, this, &TMainForm::N7Click);

    QMenu* n6 = addMenu(QStringLiteral("N6"), QStringLiteral("サポート"));
    connect(addMenuItem(n6, QStringLiteral("N20"), QStringLiteral("エラーログ")),
            &QAction::triggered, this, &TMainForm::N20Click);

    QMenu* n21 = addMenu(QStringLiteral("N21"), QStringLiteral("その他"));
    connect(addMenuItem(n21, QStringLiteral("N22"), QStringLiteral("担当者一括変更")),
            &QAction::triggered, this, &TMainForm::N22Click);
    connect(addMenuItem(n21, QStringLiteral("N25"), QStringLiteral("顧客データの取り込み")),
            &QAction::triggered, this, &TMainForm::N25Click);
}

// Returns false only when Size.ini cannot be read or the data folders cannot be created, and the
// window then shows its own error. A failed password check still returns true but sets
// closeRequested_. Other problems along the way are reported, and start-up goes on.
bool TMainForm::FormCreate(const StartupFolders& folders) {
    state_.AppFolder = withTrailingSlash(folders.appFolder);
    // Clears the per-run state before anything below can set it again.
    state_.DataUpdated = 0;
    state_.ErrorLogText.clear();

    const SetupRecord setup =
        updateSetupRecord(folders.setupFolder, state_.AppFolder, context_.services.clock.today());
    state_.SetupPath = setup.SetupPath;
    state_.SetupDate = setup.SetupDate;
    // A failure to update the setup record is reported, but start-up continues with whatever the
    // record holds.
    if (setup.failure)
        context_.report(*setup.failure);

    state_.SizeIniPath = state_.AppFolder + QStringLiteral("Size.ini");
    // Settings that cannot be read leave the password switch and the data folder unknown:
    // the start-up ends rather than run without the gate or on the wrong folder.
    const Result<SizeSettings> settings = loadSizeSettings(state_.SizeIniPath);
    if (!settings) {
        context_.services.dialogs.error(failureMessage(settings.failure()));
        return false;
    }
    state_.settings = *settings;

    // Works from the settings just assigned, so it must follow them. The data-folder label is
    // shown only when a data path is configured.
    state_.deriveFolders();
    if (!state_.settings.DataPath.isEmpty())
        Lbl_DataPath->setText(QStringLiteral("データベース:") + state_.DataFolder);

    if (const Status created = createDataFolders(state_); !created) {
        context_.services.dialogs.error(failureMessage(created.failure()));
        return false;
    }

    // A restore cut short leaves two data sets mixed: they go back to the safety copy
    // before anything is read.
    if (const std::optional<QString> interrupted = finishInterruptedRestore(state_))
        context_.services.dialogs.warning(*interrupted);

    // The auto-purge box starts from the YoteiAuto setting. At close, its current state decides
    // the purge.
    CheckB_Auto->setChecked(flagAsBoolean(state_.settings.YoteiAuto));
    updateTradeWordCaptions();
    // Each unreadable master table is reported once through reportReadProblemOnce, and loading
    // goes on.
    for (const Failure& problem : loadMasterTables(store_))
        reportReadProblemOnce(problem);
    setupOverviewGrid();
    Yotei_Load();
    if (const Status kinds = ensureDefaultKinds(store_); !kinds)
        context_.report(kinds.failure());

    // The gate runs last, after everything is loaded and shown.
    if (!passwordGate())
        closeRequested_ = true;
    return true;
}

void TMainForm::updateTradeWordCaptions() {
    // For example, with SekoWord 施工 the button reads 施工テーブル. This is called at start-up and after
    // every settings dialog.
    SpeedB_Sekou->setText(state_.settings.SekoWord + QStringLiteral("テーブル"));
    SpeedB_Zairyo->setText(state_.settings.ZairyoWord + QStringLiteral("テーブル"));
}

void TMainForm::Yotei_Load() {
    // The store holds the schedule lines (with the bytes of each line), read again only
    // after another writer changed Kivo.dat; the entries share them and the customer lines.
    const DataStore::ScheduleRead schedule = store_.loadSchedule();
    // Damage is reported even when the read itself succeeded, and the readable part is still
    // shown.
    if (schedule.damage)
        reportReadProblemOnce(*schedule.damage);
    // A missing or unreadable schedule empties the grid instead of keeping the old rows.
    if (!schedule.exists || schedule.failure) {
        overviewModel_->setRecords({});
        if (schedule.failure)
            reportReadProblemOnce(*schedule.failure);
        return;
    }
    OverviewEntries overview = buildOverviewEntries(
        store_.scheduleLines(), store_.customerLines(), context_.services.clock.today());
    // Sorted by date before the grid is filled, so the grid is reset once.
    QVector<OverviewEntry> byDate;
    byDate.reserve(overview.entries.size());
    // overviewSortOrder yields source indices in date order. The entries are moved out by those
    // indices, so overview.entries is not used after this.
    for (int from : overviewSortOrder(overview.entries, OvDate))
        byDate.append(std::move(overview.entries[from]));
    overviewModel_->setRecords(std::move(byDate));
    // Bad lines are reported after the grid is filled; they never appear in it.
    reportBadScheduleLines(overview.badLines);
    // If the date button was already checked, no toggled signal fires; the rows are in date order
    // already, so no sort is needed.
    RadioB_S1->setChecked(true);
}

void TMainForm::reportBadScheduleLines(const QVector<OverviewBadLine>& badLines) {
    // Each distinct bad line text is reported once for the window's lifetime, whatever its line
    // number. Reloads then do not repeat the same message.
    QStringList fresh;
    for (const OverviewBadLine& bad : badLines) {
        if (reportedBadLines_.contains(bad.text))
            continue;
        reportedBadLines_.insert(bad.text);
        fresh.append(QStringLiteral("%1行目: %2").arg(bad.lineNumber).arg(bad.text));
    }
    if (fresh.isEmpty())
        return;
    constexpr int kShown = 10;
    QString message = QStringLiteral("予定ファイルに日付の正しくない行があります。"
                                     "この行は一覧に表示せず、ファイルにはそのまま残します。\r\n") +
                      QDir::toNativeSeparators(state_.kivoPath());
    // At most 10 new lines are listed. For example, 13 new lines show 10 and then ほか3行.
    for (qsizetype i = 0; i < fresh.size() && i < kShown; ++i)
        message += QStringLiteral("\r\n") + fresh[i];
    if (fresh.size() > kShown)
        message += QStringLiteral("\r\nほか%1行").arg(fresh.size() - kShown);
    context_.reportError(message);
}

void TMainForm::reportReadProblemOnce(const Failure& failure) {
    // The key is the path plus the cause number, so the same file failing for a different cause is
    // reported again.
    const QString key = failure.path + u'|' + QString::number(int(failure.cause));
    if (reportedUnreadableFiles_.contains(key))
        return;
    reportedUnreadableFiles_.insert(key);
    context_.report(failure);
}

void TMainForm::GridSort(int column) {
    // Zero or one record needs no sort. Otherwise the model is reordered by the index order for
    // that column.
    if (overviewModel_->recordCount() > 1)
        overviewModel_->reorder(overviewSortOrder(overviewModel_->records(), column));
}

bool TMainForm::passwordGate() {
    return TPassGForm::runGate(context_, this);
}

void TMainForm::SpeedB_UserClick() {
    // What the list and the editors it opens save reaches the overview through the
    // store's announcements (customersChanged, scheduleChanged) while they are open.
    TSub_UserSelForm form(context_, this);
    form.exec();
}

void TMainForm::customersChanged() {
    Yotei_Load();
}

// The maintenance windows' saves reach the store, which reads the master again
// (mastersChanged); the schedule list's save is announced as scheduleChanged, from which the
// overview refreshes.
void TMainForm::SpeedB_SekouClick() {
    TSub_MenSekoForm form(context_, this);
    form.exec();
}

void TMainForm::SpeedB_ZairyoClick() {
    TSub_MenZairyoForm form(context_, this);
    form.exec();
}

void TMainForm::SpeedB_YoyeiMClick() {
    TYoteiMForm form(context_, this);
    form.exec();
}

void TMainForm::SpeedB_YoteiClick() {
    TYoteiForm form(context_, this);
    form.exec();
}

void TMainForm::SpeedB_IventClick() {
    TIVentForm form(context_, this);
    form.exec();
}

void TMainForm::N4Click() {
    openIfPresent(state_.AppFolder, QStringLiteral("Kivora_manual.pdf"));
}

void TMainForm::N7Click() {
    TVerForm about(context_, this);
    about.exec();
}

// Starts Lnkgen from the app folder, passing that folder as well.
void TMainForm::N9Click() {
    context_.services.launcher.startProgram(state_.AppFolder + QStringLiteral("Lnkgen"),
                                            state_.AppFolder);
}

void TMainForm::N16Click() {
    openIfPresent(state_.BkupFolder, QStringLiteral("BKUP.LOG"));
}

void TMainForm::N17Click() {
    context_.services.launcher.exploreFolder(state_.BkupFolder);
}

void TMainForm::N20Click() {
    openIfPresent(state_.DataFolder, QStringLiteral("Error.LOG"));
}

void TMainForm::openIfPresent(const QString& folder, const QString& name) {
    // findFileIgnoringCase matches the name in any letter case. An empty result opens nothing and
    // shows no message.
    const QString path = findFileIgnoringCase(folder, name);
    if (!path.isEmpty())
        context_.services.launcher.openDocument(path);
}

// --- Settings, password, manual backup, restore, staff bulk change and the close ---

void TMainForm::N10Click() {
    {
        // The inner block destroys the dialog before the follow-up work below.
        TIniForm form(context_, this);
        form.exec();
    }
    // However the dialog was closed, the captions and the keys follow the current values.
    updateTradeWordCaptions();
    // Size.ini is rewritten after every settings dialog, even a cancelled one. A write error goes
    // to reportError.
    IniFile ini(state_.SizeIniPath);
    const QString error = messageOf(writeWordsAndRegions(ini, state_.settings));
    if (!error.isEmpty())
        context_.reportError(error);
}

void TMainForm::N12Click() {
    TPassWForm::Outcome outcome = TPassWForm::Outcome::Unchanged;
    {
        TPassWForm form(context_, this);
        outcome = form.run();
    }
    // Only a password reset ends the session. Its message is shown, and close then takes the
    // normal close path with its housekeeping.
    if (outcome != TPassWForm::Outcome::Reset)
        return;
    context_.services.dialogs.message(
        QStringLiteral("パスワードが変更されました\r\nシステムは一旦終了します"));
    close();
}

void TMainForm::N19Click() {
    TBkupForm form(context_, this);
    form.exec();
}

void TMainForm::N24Click() {
    // Cleared first, so only a restore completed in this dialog, which sets RestoredFlag to 1,
    // leads to the close.
    state_.RestoredFlag = 0;
    {
        TRestoreForm form(context_, this);
        form.exec();
    }
    if (state_.RestoredFlag != 1)
        return;
    context_.services.dialogs.message(
        QStringLiteral("リストアーが完了しました\r\nシステムは一旦終了します"));
    close();
}

// A written schedule is announced (scheduleChanged) and the overview refreshes from it.
void TMainForm::N22Click() {
    TTantoForm form(context_, this);
    form.exec();
}

// The store announces the added customers; the overview refreshes from that.
void TMainForm::N25Click() {
    TImportForm form(context_, this);
    form.exec();
}

void TMainForm::showBusy(const QString& text) {
    Lbl_Msg->setText(text);
    // processEvents repaints the label during long housekeeping. It also lets further close
    // requests arrive, which closeEvent turns away.
    QApplication::processEvents();
}

void TMainForm::closeTimeHousekeeping() {
    BusyCursor busy;
    // Disabling the client area and menu keeps buttons and menu items from being used while events
    // are processed.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    HousekeepingOptions options;
    options.purgeChecked = CheckB_Auto->isChecked();
    options.busy = [this](const QString& text) { showBusy(text); };
    // The check box's state decides whether past schedule entries are purged. Progress text
    // reaches Lbl_Msg through showBusy.
    runCloseHousekeeping(state_, store_, context_.services.dialogs, context_.services.clock,
                         options);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The housekeeping lets window messages through; a second close request meanwhile
    // (the close box again, a log-out) waits for the first instead of starting it again.
    if (housekeepingRunning_) {
        event->ignore();
        return;
    }
    // closing_ makes the housekeeping run only once per window. Any later close request is
    // accepted without running it again.
    if (!closing_) {
        closing_ = true;
        housekeepingRunning_ = true;
        closeTimeHousekeeping();
        housekeepingRunning_ = false;
    }
    event->accept();
}

} // namespace kivora
