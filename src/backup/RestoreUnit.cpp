/*
 * Builds the restore dialog: a table of restore points, a path edit filled from that table or from
 * the folder browser, and an option to clear the data folder first. The table is filled by two
 * background passes, first listRestorePoints and then countHistoryFiles for each folder. Each
 * pass's completion callback runs on the dialog's thread, and a round counter drops results from a
 * reading that a newer one has replaced. Selecting a usable row fills the path; an unusable row
 * clears it and shows why. Starting a restore checks the source and asks for confirmation, then
 * runs runRestore synchronously, writing progress into the message label. After a failure the list
 * is read again; after success the dialog closes as accepted.
 */
#include "RestoreUnit.h"

#include "BkupUnit.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/care/Backup.h"
#include "store/care/Restore.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include <memory>

namespace kivora {

namespace {

constexpr int kListTop = 92;
constexpr int kListHeight = 250;
// The path, check box and message sit below the list.
constexpr int kBelowList = kListTop + kListHeight + 18;

// Shown alone once the counting ends, and with a loading suffix while a reading runs.
const QString kPointsCaption = QStringLiteral("リストアーできるバックアップ（新しい順）");

// %L1 formats with the locale's digit grouping, so 12345 shows as "12,345" in a locale that groups
// with commas.
QString countText(qsizetype count) {
    return QStringLiteral("%L1").arg(count);
}

// A manual backup may sit anywhere, so its full display path is shown; other kinds show only their
// last path component.
QString shownFolder(const RestorePoint& point) {
    return point.kind == RestorePoint::Kind::Manual ? folderForDisplay(point.folder)
                                                    : QFileInfo(point.folder).fileName();
}

} // namespace

TRestoreForm::TRestoreForm(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TRestoreForm"));
    setWindowTitle(QStringLiteral("復元　リストアー"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // kBelowList is 92 + 250 + 18 = 360, so the window is 550 pixels high.
    setFixedSize(695, kBelowList + 190);
    auto* exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    auto* save = makeButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("リストアーの開始"),
                            {140, 16, 160, 36});
    // Must come before fillPointList, which writes to Lbl_Points and points_.
    createPointList();
    auto* label1 = makeLabel(this, QStringLiteral("Label1"),
                             QStringLiteral("リストアーするフォルダを指定して下さい。"),
                             {20, kBelowList, 400, 22});
    Edt_Path = makeLineEdit(this, QStringLiteral("Edt_Path"), {20, kBelowList + 28, 600, 28},
                            Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    Edt_Path->setReadOnly(true);
    label1->setBuddy(Edt_Path);
    auto* san = makeButton(this, QStringLiteral("SpeedB_San"), QStringLiteral("…"),
                           {630, kBelowList + 26, 44, 32});
    san->setToolTip(QStringLiteral("フォルダの選択"));
    san->setAccessibleName(QStringLiteral("フォルダの選択"));
    CheckBox1 =
        new QCheckBox(QStringLiteral("リトスアー直前にデータベースフォルダをクリアする"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(20, kBelowList + 70, 500, 24);
    // Clearing before the restore is on by default.
    CheckBox1->setChecked(true);
    Lbl_Msg =
        makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {20, kBelowList + 110, 650, 60});
    Lbl_Msg->setWordWrap(true);
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(save, &QPushButton::clicked, this, &TRestoreForm::SpeedB_SaveClick);
    connect(san, &QPushButton::clicked, this, &TRestoreForm::SpeedB_SanClick);
    // Starts the background listing once every widget exists; the window is usable while it runs.
    fillPointList();
    exit->setFocus();
}

void TRestoreForm::createPointList() {
    using Model = RecordTableModel<RestorePoint>;
    // Each column is a header, a width in pixels and a formatter of one RestorePoint.
    points_ = new Model(
        {{QStringLiteral("種類"), 128, restorePointKindText},
         {QStringLiteral("日時"), 122, restorePointTimeText},
         {QStringLiteral("顧客数"), 66,
          [](const RestorePoint& p) { return p.usable() ? countText(p.customers) : QString(); }},
         {QStringLiteral("対応記録"), 70,
          [](const RestorePoint& p) {
              // A negative count is left blank. countHistories replaces it later with the counted
              // value, clamped at 0. Unusable points still show their count unless they are
              // Missing.
              return p.state == RestorePoint::State::Missing || p.histories < 0
                         ? QString()
                         : countText(p.histories);
          }},
         {QStringLiteral("状態"), 140, restorePointStateText},
         {QStringLiteral("フォルダ"), 260, shownFolder}},
        this);
    Lbl_Points = makeLabel(this, QStringLiteral("Lbl_Points"), kPointsCaption,
                           {20, kListTop - 26, 400, 22});
    StringGrid_Points = new QTableView(this);
    StringGrid_Points->setObjectName(QStringLiteral("StringGrid_Points"));
    StringGrid_Points->setAccessibleName(QStringLiteral("リストアーできるバックアップ"));
    StringGrid_Points->setGeometry(20, kListTop, 655, kListHeight);
    StringGrid_Points->setModel(points_);
    StringGrid_Points->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_Points->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid_Points->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_Points->setAlternatingRowColors(true);
    StringGrid_Points->setWordWrap(false);
    StringGrid_Points->setTabKeyNavigation(false);
    StringGrid_Points->verticalHeader()->setVisible(false);
    StringGrid_Points->verticalHeader()->setDefaultSectionSize(24);
    StringGrid_Points->horizontalHeader()->setHighlightSections(false);
    StringGrid_Points->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The view does not read the model's widths on its own, so they are applied here column by
    // column.
    for (int column = 0; column < points_->columnCount(); ++column)
        StringGrid_Points->setColumnWidth(column, points_->columnWidth(column));
    Lbl_Points->setBuddy(StringGrid_Points);
    // Only a row the user selects fills the path; the current cell a focus change sets
    // without selecting does not.
    connect(StringGrid_Points->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TRestoreForm::pointChosen);
}

// The list is read on a thread of its own, so the window is usable at once: first the
// folders with their times and customers, then, on another pass, their history files
// (listing thirty copies of a large data folder takes a second or more). Only the latest
// reading fills the list; a window closed before it ends drops the result.
namespace {

// QThread::create runs work on a new thread. finished is emitted from that thread, so done,
// connected with receiver as its context, is queued onto the receiver's thread. deleteLater frees
// the thread object afterwards. If the receiver is destroyed first, the connection goes with it
// and done never runs, while work still runs to its end.
template <typename Work, typename Done>
void runOffThread(QObject* receiver, Work work, Done done) {
    QThread* worker = QThread::create(std::move(work));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QThread::finished, receiver, std::move(done));
    worker->start();
}

} // namespace

void TRestoreForm::fillPointList() {
    const MainState& state = context_.state;
    // Copied by value into the worker, so the thread never reads the shared state.
    const RestorePointPlaces places{state.BkupFolder, state.settings.ManualBackupFolder};
    // Each reading bumps the round. A failed restore can start round 2 while round 1 is still
    // counting; round 1's callback then sees 1 != 2 and returns without touching the list.
    const int round = ++pointListRound_;
    pointListReady_ = false;
    Lbl_Points->setText(kPointsCaption + QStringLiteral("　読み込み中…"));
    // Shared by the worker and the callback. The worker writes it, and the callback reads it only
    // after finished, so the two never touch it at once.
    auto listed = std::make_shared<QVector<RestorePoint>>();
    runOffThread(
        this, [places, listed] { *listed = listRestorePoints(places, HistoryCount::Later); },
        [this, round, listed] {
            if (round != pointListRound_)
                return;
            points_->setRecords(std::move(*listed));
            countHistories(round);
        });
}

void TRestoreForm::countHistories(int round) {
    // A snapshot of the folders, so the worker never reads the model.
    QStringList folders;
    for (int row = 0; row < points_->recordCount(); ++row)
        folders.append(points_->recordAt(row)->folder);
    auto counts = std::make_shared<QVector<qsizetype>>();
    runOffThread(
        this,
        [folders, counts] {
            for (const QString& folder : folders)
                counts->append(countHistoryFiles(folder));
        },
        [this, round, folders, counts] {
            if (round != pointListRound_)
                return;
            // Both bounds are checked, and each row is matched by folder (357), so a count is
            // never written to a row whose record changed after the snapshot.
            for (int row = 0; row < points_->recordCount() && row < counts->size(); ++row) {
                RestorePoint point = *points_->recordAt(row);
                if (point.folder != folders[row])
                    continue;
                // A negative result becomes 0, so the column shows 0 rather than the blank of an
                // uncounted point.
                point.histories = counts->at(row) < 0 ? 0 : counts->at(row);
                points_->setRecord(row, std::move(point));
            }
            Lbl_Points->setText(kPointsCaption);
            // Only the counting pass of the latest round sets ready and emits pointListFilled; a
            // replaced reading emits nothing.
            pointListReady_ = true;
            emit pointListFilled();
        });
}

void TRestoreForm::pointChosen() {
    const QModelIndexList rows = StringGrid_Points->selectionModel()->selectedRows();
    // With single selection there is at most one row. An empty selection, as after clearSelection
    // in SpeedB_SanClick, returns and leaves the path and the message as they are.
    const RestorePoint* point = rows.isEmpty() ? nullptr : points_->recordAt(rows.first().row());
    if (!point)
        return;
    // The path is cleared, so a restore cannot start from this point. The message gives the state
    // text, the detail in full-width parentheses, and the folder on the next line.
    if (!point->usable()) {
        Edt_Path->clear();
        QString reason = restorePointStateText(*point);
        if (!point->detail.isEmpty())
            reason += QStringLiteral("（") + point->detail + QStringLiteral("）");
        Lbl_Msg->setText(QStringLiteral("このバックアップからはリストアーできません：") + reason +
                         QStringLiteral("\n") + folderForDisplay(point->folder));
        return;
    }
    Lbl_Msg->clear();
    Edt_Path->setText(folderForDisplay(point->folder));
}

void TRestoreForm::SpeedB_SanClick() {
    const QString before = Edt_Path->text();
    // ReadFrom skips the optical drive refusal.
    chooseBackupFolder(context_, Edt_Path, FolderUse::ReadFrom);
    // A folder from the browser is no longer the one chosen in the list.
    if (Edt_Path->text() != before)
        StringGrid_Points->clearSelection();
}

void TRestoreForm::showProgress(const QString& text) {
    Lbl_Msg->setText(text);
    // Lets the label repaint during the synchronous runRestore. The window is disabled by then, so
    // input handled here cannot reach its buttons.
    QApplication::processEvents();
}

void TRestoreForm::SpeedB_SaveClick() {
    MainState& state = context_.state;
    Dialogs& dialogs = context_.services.dialogs;
    const QString source = QDir::fromNativeSeparators(Edt_Path->text());
    // Any refusal returns before the confirmation, so nothing has been touched yet.
    const std::optional<Refusal> refusal = checkRestoreSource(source, state.DataFolder);
    if (refusal) {
        dialogs.message(refusalMessage(refusal));
        return;
    }
    if (!dialogs.confirmWarning(
            QStringLiteral("リストアー処理を行ってもほんとうによろしいですか？")))
        return;

    RestoreOptions options;
    options.source = source;
    options.clearDataFolder = CheckBox1->isChecked();
    options.progress = [this](const QString& text) { showProgress(text); };
    // Holds dialogs by reference, which is valid for as long as options, a local of this method,
    // lives.
    options.safetySaved = [&dialogs](const QString& folder) {
        dialogs.information(QStringLiteral("念の為下記フォルダを作成し、\r\n"
                                           "現在のデータベースを全て保存しました。\r\n") +
                            folderForDisplay(folder));
    };
    setEnabled(false);
    RestoreOutcome outcome;
    {
        // The scope restores the cursor before any message box below; the window is re-enabled
        // (427) so the error report and the new reading can be used.
        BusyCursor busy;
        outcome = runRestore(state, context_.services.clock, options);
    }
    setEnabled(true);
    if (!outcome.ok()) {
        // Removes the last progress text.
        Lbl_Msg->clear();
        context_.reportError(restoreFailureMessage(outcome, source, state.DataFolder));
        // The safety copy of this try is a restore point now.
        fillPointList();
        return;
    }
    // Entries skipped in the data folder and in the source are listed separately, each relative to
    // its own root.
    if (!outcome.skipped.isEmpty())
        dialogs.warning(skippedEntriesMessage(state.DataFolder, outcome.skipped));
    if (!outcome.skippedInSource.isEmpty())
        dialogs.warning(skippedEntriesMessage(source, outcome.skippedInSource));
    // A log failure is reported but does not keep the restore from counting as done.
    if (outcome.logFailure)
        context_.report(*outcome.logFailure);
    done(QDialog::Accepted);
}

} // namespace kivora
