/*
 * Shows every schedule line as an editable row with a deletion mark, and writes the edited list
 * back to the store. The constructor builds the controls and then loadList reads the schedule and
 * hands the built rows to the model; if that read fails, saving stays disabled. Typed edits reach
 * editCell through the editor set on the model, double-clicks on the delete column toggle one
 * row's mark, and two buttons mark overdue rows or clear every mark. The save turns the rows into
 * schedule lines, asks the store to write them, and closes the dialog only when the write
 * succeeds.
 */
#include "YoteiMUnit.h"

#include "QueryControls.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"
#include "widgets/StringGridView.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace kivora {

namespace {

constexpr int kClientWidth = 1188;
constexpr int kClientHeight = 662;

// Titles and kColumnWidths both hold ten entries paired by position, so a column's title and width
// are changed together.
const QStringList kHeaders{QString(),
                           QString(),
                           QString(),
                           QStringLiteral("KEY"),
                           QStringLiteral("顧客コード"),
                           QStringLiteral("次回予定日"),
                           QStringLiteral("内容"),
                           QStringLiteral("顧客名"),
                           QStringLiteral("住所"),
                           QStringLiteral("担当者")};
const QVector<int> kColumnWidths{10, 30, 30, 0, 0, 100, 350, 130, 300, 120};

// A small picture beside the hints, drawn so no image file is needed.
QLabel* makeHintPicture(QWidget* parent, const QString& name, const QString& symbol,
                        const QRect& geometry) {
    // The label gets no text; the pixmap from markPicture for the symbol is what it shows.
    QLabel* label = makeLabel(parent, name, QString(), geometry);
    label->setPixmap(markPicture(symbol));
    return label;
}

} // namespace

TYoteiMForm::TYoteiMForm(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("YoteiMForm"));
    setWindowTitle(QStringLiteral("予定一覧　"));
    setFixedSize(kClientWidth, kClientHeight);
    // Controls come first because loadList disables SpeedB_Save and fills model_, both of which
    // are created here.
    createControls();
    loadList();
}

void TYoteiMForm::createControls() {
    SpeedB_Save =
        makeButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("更新"), {14, 12, 100, 36});
    SpeedB_Del = makeButton(this, QStringLiteral("SpeedB_Del"),
                            QStringLiteral("予定日が過ぎている予定に削除マークを対ける"),
                            {124, 12, 330, 36});
    SpeedB_Clear = makeButton(this, QStringLiteral("SpeedB_Clear"), QStringLiteral("クリア"),
                              {464, 12, 100, 36});
    SpeedB_Exit = makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"),
                             {kClientWidth - 114, 12, 100, 36});
    makeHintPicture(this, QStringLiteral("Image1"), QStringLiteral("削"), {14, 58, 18, 18});
    makeLabel(this, QStringLiteral("Label1"),
              QStringLiteral("個別に削除する場合、該当の列をダブルクリックして下さい。"),
              {38, 56, 420, 22});
    const QStringList sortCaptions{QStringLiteral("予定日"), QStringLiteral("住所"),
                                   QStringLiteral("担当者")};
    const std::array sorts{ScheduleListSort::Date, ScheduleListSort::Address,
                           ScheduleListSort::Staff};
    // Radio buttons with the same parent are exclusive by default, so the three act as one choice
    // without a QButtonGroup; each lambda captures its own ScheduleListSort by value.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(sortCaptions[i], this);
        radio->setObjectName(QStringLiteral("RadioB_S%1").arg(i + 1));
        radio->setGeometry(480 + 84 * i, 56, 80, 22);
        const ScheduleListSort sort = sorts[size_t(i)];
        connect(radio, &QRadioButton::clicked, this, [this, sort] { sortBy(sort); });
        sortButtons_[size_t(i)] = radio;
    }
    // setChecked does not emit clicked, so this only shows the first order as chosen and does not
    // call sortBy.
    sortButtons_[0]->setChecked(true);
    makeHintPicture(this, QStringLiteral("Image2"), QStringLiteral("▲"), {760, 58, 18, 18});
    makeLabel(this, QStringLiteral("Label4"), QStringLiteral("▲切れ　◎１か月以内　○２か月以内"),
              {784, 56, 300, 22});

    model_ = new Model(cellColumns<ScheduleListRow>(kHeaders, kColumnWidths), this);
    // isEditableScheduleListColumn picks the columns that accept typing; the lambda passes each
    // typed value to editCell, whose bool reports whether the record took it.
    model_->setEditing(
        isEditableScheduleListColumn,
        [this](int row, int column, const QString& typed) { return editCell(row, column, typed); });
    StringGrid1 = makeQueryGrid(this, {10, 86, kClientWidth - 20, kClientHeight - 96}, model_);
    StringGrid1->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);

    connect(SpeedB_Save, &QPushButton::clicked, this, &TYoteiMForm::SpeedB_SaveClick);
    connect(SpeedB_Del, &QPushButton::clicked, this, &TYoteiMForm::SpeedB_DelClick);
    connect(SpeedB_Clear, &QPushButton::clicked, this, &TYoteiMForm::SpeedB_ClearClick);
    // 戻る rejects the dialog without writing, so edits and marks not yet saved are not stored.
    connect(SpeedB_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(StringGrid1, &StringGridView::cellDoubleClicked, this,
            &TYoteiMForm::StringGrid1DblClick);
}

void TYoteiMForm::loadList() {
    // The window edits rows made from the store's schedule; the store's lines stay as they
    // are until the save.
    const DataStore::ScheduleRead schedule = context_.store->loadSchedule();
    if (schedule.failure) {
        // Saving what could not be read would empty the schedule: the list stays read-only.
        SpeedB_Save->setEnabled(false);
        context_.report(*schedule.failure);
        return;
    }
    // Damage is only reported: the rows are still loaded and saving stays enabled.
    if (schedule.damage)
        context_.report(*schedule.damage);
    // Today's date comes from the clock service, the same source editCell uses when it recomputes
    // a row's Mark.
    model_->setRecords(loadScheduleList(context_.store->scheduleLines(),
                                        context_.store->customerLines(),
                                        context_.services.clock.today()));
}

// Text equal to the cell is refused twice, before and after scheduleListCellValue turns it into
// the stored form, so an entry that only normalizes to the current value is not counted as an
// edit. A rejected value shows a warning and leaves the record as it was.
bool TYoteiMForm::editCell(int row, int column, const QString& typed) {
    const ScheduleListRow& current = model_->records()[row];
    if (current.cell(column) == typed)
        return false;
    const Result<QString> value = scheduleListCellValue(column, typed);
    if (!value) {
        context_.services.dialogs.warning(failureMessage(value.failure()));
        return false;
    }
    if (current.cell(column) == *value)
        return false;
    const QDate today = context_.services.clock.today();
    model_->changeRecords([&](QVector<ScheduleListRow>& rows) {
        ScheduleListRow& r = rows[row];
        r.setCell(column, *value);
        // Only a date edit recomputes Mark, measured against today, so the mark column follows the
        // new date.
        if (column == SlDate)
            r.Mark = scheduleListMark(*value, today);
    });
    // edited_ lets a save go ahead even when no row carries a deletion mark.
    edited_ = true;
    return true;
}

void TYoteiMForm::StringGrid1DblClick(int row, int column) {
    // Double-clicks outside the delete column, beyond the records, or on a row whose KEY cell is
    // empty do nothing.
    if (column != SlDelete || row >= model_->records().size() ||
        model_->records()[row].cell(SlKey).isEmpty())
        return;
    model_->changeRecords([row](QVector<ScheduleListRow>& rows) {
        ScheduleListRow& r = rows[row];
        // Toggle: a marked row loses its mark, any other row gets 削.
        r.DeleteMark = r.markedForDeletion() ? QString() : QStringLiteral("削");
    });
}

void TYoteiMForm::SpeedB_DelClick() {
    model_->changeRecords(markOverdueForDeletion);
}

void TYoteiMForm::SpeedB_ClearClick() {
    model_->changeRecords(clearDeletionMarks);
}

void TYoteiMForm::sortBy(ScheduleListSort sort) {
    const int column = scheduleListSortColumn(sort);
    // The sort runs through rearrange with the column that scheduleListSortColumn gives for the
    // chosen order.
    model_->rearrange([column](QVector<ScheduleListRow>& rows) { sortRecords(rows, column); });
}

void TYoteiMForm::SpeedB_SaveClick() {
    Dialogs& dialogs = context_.services.dialogs;
    // Confirmation comes before any check, so a cancel stops here even when there is nothing to
    // save.
    if (!dialogs.confirm(QStringLiteral("削除マークの予定を削除してもよろしいですか?")))
        return;
    // With no marked rows and no edits, a message is shown and the dialog stays open without
    // writing.
    if (deletionMarkCount(model_->records()) == 0 && !edited_) {
        dialogs.message(QStringLiteral("削除する予定がありませんでした。"));
        return;
    }
    // The store writes the file and announces the change (scheduleChanged); a failed write
    // leaves the rows and their marks in the window.
    const Status saved = context_.store->saveSchedule(scheduleListLines(model_->records()));
    if (!saved) {
        context_.report(saved.failure());
        return;
    }
    dialogs.message(QStringLiteral("予定一覧を更新しました。"));
    // The dialog is accepted only after a successful write; a failure returns above with the
    // window still open.
    accept();
}

} // namespace kivora
