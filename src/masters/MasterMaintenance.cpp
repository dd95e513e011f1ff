/*
 * Builds and runs the maintenance window shared by the two master tables, instantiated for SekoRow
 * and ZairyoRow. The constructor sizes the window first, because every build step lays its widgets
 * out from width() and height(), then builds the widgets and loads the table with Sub_Read. From
 * then on setEditState drives the window: Browse shows the grid with the entry cleared, Adding and
 * Changing enable the fields, and only Adding lets the number be typed. A save cleans and checks
 * the entry, lets applyMasterEntry produce the new table, and updates the grid only after
 * Sub_Output has written it.
 */
#include "MasterMaintenance.h"

#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/files/StorableText.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace kivora {

namespace {

// Entry rows start at y 52 and are 30 pixels apart with 24-pixel widgets, so row 4 sits at 52 + 4
// × 30 = 172.
constexpr int RowHeight = 24;
constexpr int FirstEntryRow = 52;
constexpr int EntryRowStep = 30;
constexpr int LeftLabelX = 12;
constexpr int LeftEditX = 112;
// The middle column of entries; CancelGroupX is where the cancel group on the right begins, its
// width taking what is left of the window.
constexpr int MiddleLabelX = 460;
constexpr int MiddleEditX = 534;
constexpr int CancelGroupX = 850;

int entryRowY(int row) {
    return FirstEntryRow + row * EntryRowStep;
}

QRect leftLabel(int row) {
    return {LeftLabelX, entryRowY(row), 96, RowHeight};
}
QRect leftEdit(int row, int width) {
    return {LeftEditX, entryRowY(row), width, RowHeight};
}
QRect middleLabel(int row) {
    return {MiddleLabelX, entryRowY(row), 70, RowHeight};
}
QRect middleEdit(int row, int width) {
    return {MiddleEditX, entryRowY(row), width, RowHeight};
}

QPushButton* speedButton(QWidget* parent, const QString& name, const QString& caption, int x,
                         int width) {
    // All tool buttons sit in one strip at y 8, 32 pixels high.
    QPushButton* button = makeButton(parent, name, caption, {x, 8, width, 32});
    button->setFocusPolicy(Qt::NoFocus); // like a speed button: the typing stays in the field
    return button;
}

// The grid: column k (from 1) shows field k of the record; column 0 is the narrow fixed
// column.
template <MasterRecord Record>
QVector<typename RecordTableModel<Record>::Column> maintenanceColumns(const QString& word) {
    using Model = RecordTableModel<Record>;
    // Column 0 has a null accessor and so shows no field; it is 10 pixels wide.
    QVector<typename Model::Column> columns{
        {QString(), 10, nullptr},
        Model::field(word + QStringLiteral("番号"), 100, &Record::SNo),
        Model::field(word + QStringLiteral("名"), 170, &Record::SName),
        Model::field(QStringLiteral("メーカー"), 170, &Record::Mekar),
        Model::field(QStringLiteral("メーカー番号"), 100, &Record::MekarNo),
    };
    // The cycle column follows the maker number only for record types that have a cycle, so the
    // column numbers after it differ between the two masters.
    if constexpr (HasCycle<Record>)
        columns.append(Model::field(QStringLiteral("予定"), 50, &Record::Cycle));
    columns << Model::field(QStringLiteral("定価"), 50, &Record::Teika)
            << Model::field(QStringLiteral("販売価"), 60, &Record::Hanbaika)
            << Model::field(QStringLiteral("コメント"), 100, &Record::Comment)
            << Model::field(QStringLiteral("取消"), 70, &Record::Torikesi)
            << Model::field(QStringLiteral("取消日付"), 70, &Record::TorikesiDate)
            << Model::field(QStringLiteral("取消理由"), 100, &Record::TorikesiRiyu);
    return columns;
}

// Position of the cycle's edit among the entry edits.
template <MasterRecord Record> qsizetype cycleEditIndex() {
    // Searches entryFields<Record>() for the Cycle member; for a type without a cycle, or when
    // Cycle is not among the fields, the result is -1.
    if constexpr (HasCycle<Record>) {
        const auto fields = entryFields<Record>();
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == &Record::Cycle)
                return qsizetype(i);
    }
    return -1;
}

} // namespace

template <MasterRecord Record>
MasterMaintenanceWindow<Record>::MasterMaintenanceWindow(AppContext& context, const Setup& setup,
                                                         QWidget* parent)
    : MasterMaintenanceForm(parent), context_(context), word_(setup.word) {
    // FormCreate: a fixed window without a close box, left through 戻る.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(word_ + QStringLiteral("テーブル　メンテナンス"));
    // The fixed size must come before the build steps, which place the cancel group and the grid
    // from width() and height().
    setFixedSize(setup.clientSize);
    // Centred on the primary screen when there is one; with none, the window stays where Qt puts
    // it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The order matters: the cycle fields insert into the fieldEdits_ that buildEntryFields fills,
    // and Sub_Read needs the model, grid, labels and buttons to exist.
    buildButtons();
    buildEntryFields();
    if constexpr (HasCycle<Record>)
        buildCycleFields();
    buildCancelGroup();
    buildGrid();
    Sub_Read();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::buildButtons() {
    exitButton_ = speedButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), 8, 80);
    saveButton_ = speedButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("登録"), 104, 80);
    newButton_ = speedButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("追加"), 188, 80);
    cancelButton_ =
        speedButton(this, QStringLiteral("SpeedB_Cancel"), QStringLiteral("キャンセル"), 272, 90);
    copyButton_ =
        speedButton(this, QStringLiteral("SpeedB_Copy"), QStringLiteral("コピー"), 366, 80);
    connect(exitButton_, &QPushButton::clicked, this, &MasterMaintenanceWindow::SpeedB_ExitClick);
    connect(saveButton_, &QPushButton::clicked, this, &MasterMaintenanceWindow::SpeedB_SaveClick);
    connect(newButton_, &QPushButton::clicked, this, &MasterMaintenanceWindow::SpeedB_NewClick);
    connect(cancelButton_, &QPushButton::clicked, this,
            &MasterMaintenanceWindow::SpeedB_CancelClick);
    connect(copyButton_, &QPushButton::clicked, this, &MasterMaintenanceWindow::SpeedB_CopyClick);

    // Shows 追加 or 変更 in bold red, three points above the default size; setEditState sets its text.
    modeLabel_ = makeLabel(this, QStringLiteral("Lbl_Mode"), QString(), {470, 8, 80, 32});
    QFont modeFont = modeLabel_->font();
    modeFont.setBold(true);
    modeFont.setPointSize(modeFont.pointSize() + 3);
    modeLabel_->setFont(modeFont);
    modeLabel_->setStyleSheet(QStringLiteral("color: red;"));
    messageLabel_ = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {560, 8, 480, 32});
}

template <MasterRecord Record>
QLineEdit*
MasterMaintenanceWindow<Record>::addLabelledEdit(const QString& name, const QString& labelName,
                                                 const QString& caption, const QRect& labelRect,
                                                 const QRect& editRect) {
    QLabel* label = makeLabel(this, labelName, caption, labelRect);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(editRect);
    label->setBuddy(edit);
    // The label and its edit both go into entryWidgets_, so setEntryEnabled switches them
    // together.
    entryWidgets_ << label << edit;
    // The number's label is remembered so that setEntryEnabled can enable it apart from the rest,
    // as it does the number edit.
    if (name == u"Edt_SNo")
        numberLabel_ = label;
    return edit;
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::buildEntryFields() {
    auto edit = [this](const char16_t* name, const char16_t* labelName, const QString& caption,
                       const QRect& labelRect, const QRect& editRect) {
        return addLabelledEdit(QString::fromUtf16(name), QString::fromUtf16(labelName), caption,
                               labelRect, editRect);
    };
    QLineEdit* number = edit(u"Edt_SNo", u"Lbl_SNO", word_ + QStringLiteral("番号"), leftLabel(0),
                             leftEdit(0, 160));
    QLineEdit* name = edit(u"Edt_SName", u"Lbl_SName", word_ + QStringLiteral("名"), leftLabel(1),
                           leftEdit(1, 330));
    QLineEdit* maker = edit(u"Edt_Mekar", u"Lbl_Mekar", QStringLiteral("メーカー"), leftLabel(2),
                            leftEdit(2, 330));
    QLineEdit* makerNo = edit(u"Edt_MekarNO", u"Lbl_MekarNO", QStringLiteral("メーカー番号"),
                              leftLabel(3), leftEdit(3, 200));
    QLineEdit* listPrice = edit(u"Edt_Teika", u"Lbl_Teika", QStringLiteral("定価"), middleLabel(0),
                                middleEdit(0, 120));
    QLineEdit* sellingPrice = edit(u"Edt_Hanbaika", u"Lbl_Hanbaika", QStringLiteral("販売価"),
                                   middleLabel(1), middleEdit(1, 120));
    QLineEdit* comment = edit(u"Edt_Comment", u"Lbl_Comment", QStringLiteral("コメント"),
                              middleLabel(2), middleEdit(2, 300));
    // This order follows entryFields<Record>() apart from the cycle, which buildCycleFields
    // inserts later at cycleEditIndex; entryOnScreen, showEntry and the save pair each edit with a
    // field by index, so the two orders must agree.
    fieldEdits_ = {number, name, maker, makerNo, listPrice, sellingPrice, comment};
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::buildCycleFields() {
    QLineEdit* cycle =
        addLabelledEdit(QStringLiteral("Edt_Cycle"), QStringLiteral("Lbl_Cycle"),
                        QStringLiteral("予定サイクル"), leftLabel(4), leftEdit(4, 70));
    // Digits only, up to nine of them; the pattern also accepts an empty text.
    cycle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), cycle));
    cycle->setInputMethodHints(Qt::ImhDigitsOnly);
    cycle->setMaxLength(9);
    // Inserting at the cycle's index keeps fieldEdits_ in step with entryFields<Record>().
    fieldEdits_.insert(cycleEditIndex<Record>(), cycle);
    entryWidgets_ << makeLabel(this, QStringLiteral("Lbl_CycleUnit"), QStringLiteral("日"),
                               {LeftEditX + 76, entryRowY(4), 24, RowHeight});
    entryWidgets_ << makeLabel(this, QStringLiteral("Lbl_CycleHint"),
                               QStringLiteral("※予定サイクルが無い場合は、0を設定して下さい。"),
                               {LeftLabelX, entryRowY(5), 430, RowHeight});

    cycleGroup_ = new QGroupBox(QStringLiteral("予定サイクル　簡単設定"), this);
    cycleGroup_->setObjectName(QStringLiteral("GroupBox2"));
    // Placed in the middle column beside entry row 3, 4 pixels above it.
    cycleGroup_->setGeometry(MiddleLabelX, entryRowY(3) - 4, 380, 60);
    cycleButtons_ = new QButtonGroup(this);
    // Shown in the order of the choices' lengths, "なし" last; the ids index cycleChoices().
    const QStringList names{QStringLiteral("RadioB_0"), QStringLiteral("RadioB_30"),
                            QStringLiteral("RadioB_1"), QStringLiteral("RadioB_2"),
                            QStringLiteral("RadioB_5"), QStringLiteral("RadioB_7"),
                            QStringLiteral("RadioB_10")};
    const QVector<CycleChoice>& choices = cycleChoices();
    // Ids 1 to 6 are laid out first and id 0 last; each radio is as wide as its size hint and the
    // next starts 4 pixels after it, from x 10. The id given to the group indexes choices and
    // names, so a click reports the choice and not its place on screen.
    const QVector<int> shownOrder{1, 2, 3, 4, 5, 6, 0};
    int x = 10;
    for (int id : shownOrder) {
        auto* radio = new QRadioButton(QString::fromUtf16(choices[id].label), cycleGroup_);
        radio->setObjectName(names[id]);
        const int radioWidth = radio->sizeHint().width();
        radio->setGeometry(x, 26, radioWidth, 24);
        x += radioWidth + 4;
        cycleButtons_->addButton(radio, id);
    }
    connect(cycleButtons_, &QButtonGroup::idClicked, this,
            &MasterMaintenanceWindow::CycleChoiceClick);
    entryWidgets_ << cycleGroup_;
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::buildCancelGroup() {
    // The group runs from x 850 to 8 pixels before the window's right edge.
    const int groupWidth = width() - CancelGroupX - 8;
    cancelGroup_ = new QGroupBox(this);
    cancelGroup_->setObjectName(QStringLiteral("GroupBox1"));
    cancelGroup_->setGeometry(CancelGroupX, FirstEntryRow - 6, groupWidth, 126);
    cancelCheck_ = new QCheckBox(QStringLiteral("取消する"), cancelGroup_);
    cancelCheck_->setObjectName(QStringLiteral("CheckBox1"));
    cancelCheck_->setGeometry(12, 24, 120, 24);
    connect(cancelCheck_, &QCheckBox::toggled, this, &MasterMaintenanceWindow::CheckBox1Click);

    cancelDateLabel_ = makeLabel(cancelGroup_, QStringLiteral("Lbl_TorikesiDate"),
                                 QStringLiteral("取消日"), {12, 56, 64, RowHeight});
    cancelDate_ = new QDateEdit(cancelGroup_);
    cancelDate_->setObjectName(QStringLiteral("DateTimeP"));
    cancelDate_->setGeometry(80, 56, 120, RowHeight);
    cancelDate_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    cancelDate_->setCalendarPopup(true);
    cancelDate_->setDate(context_.services.clock.today());
    // Any date the user picks drops a kept unparsed text, so from then on the picker's date is
    // what gets saved.
    connect(cancelDate_, &QDateEdit::dateChanged, this, [this] { unparsedCancelDate_.reset(); });

    cancelReasonLabel_ = makeLabel(cancelGroup_, QStringLiteral("Lbl_Torikesi"),
                                   QStringLiteral("取消理由"), {12, 88, 64, RowHeight});
    cancelReason_ = new QLineEdit(cancelGroup_);
    cancelReason_->setObjectName(QStringLiteral("Edt_Torikesi"));
    cancelReason_->setGeometry(80, 88, groupWidth - 92, RowHeight);
    cancelDateLabel_->setBuddy(cancelDate_);
    cancelReasonLabel_->setBuddy(cancelReason_);
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::buildGrid() {
    // The hint label goes below the last entry row: with cycle fields, below the hint of row 5, at
    // 52 + 6 × 30 + 6 = 238; otherwise at 52 + 4 × 30 + 10 = 182.
    const int top = HasCycle<Record> ? entryRowY(6) + 6 : entryRowY(4) + 10;
    makeLabel(this, QStringLiteral("Label3"),
              QStringLiteral("該当行のダブルクリックで変更が可能です"),
              {LeftLabelX, top, 400, RowHeight});

    model_ = new RecordTableModel<Record>(maintenanceColumns<Record>(word_), this);

    grid_ = new StringGridView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setGridModel(model_);
    grid_->setHeaderColor(GridColors::LightGreen);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The grid starts 2 pixels below the hint label and fills the rest of the window, keeping an
    // 8-pixel margin.
    const int gridTop = top + RowHeight + 2;
    grid_->setGeometry(8, gridTop, width() - 16, height() - gridTop - 8);
    connect(grid_, &StringGridView::cellDoubleClicked, this,
            &MasterMaintenanceWindow::StringGrid1DblClick);
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::Sub_Read() {
    DataStore& store = *context_.store;
    const QVector<Record>& records = store.master<Record>();
    // readOnly_ is set before setEditState so that the 追加 button comes out disabled; the grid
    // stays empty and the reason stays on the message line.
    if (const std::optional<Failure>& unreadable = store.masterUnreadable<Record>()) {
        // Saving over a file that could not be read would replace every record with the new one.
        readOnly_ = true;
        model_->setRecords({});
        context_.report(*unreadable);
        setEditState(EditState::Browse);
        messageLabel_->setText(QStringLiteral("ファイルを読み込めないため、変更できません。"));
        return;
    }
    // A damaged but readable table is still shown and can be edited; the damage is only reported.
    if (const std::optional<Failure>& damage = store.masterDamage<Record>())
        context_.report(*damage);
    const bool empty = records.isEmpty();
    model_->setRecords(records);
    // An empty table opens straight into Adding with the number field focused, so the first record
    // can be typed at once.
    setEditState(empty ? EditState::Adding : EditState::Browse);
    if (state_ == EditState::Adding)
        fieldEdits_.first()->setFocus();
}

template <MasterRecord Record>
bool MasterMaintenanceWindow<Record>::Sub_Output(const QVector<Record>& records) {
    messageLabel_->setText(QStringLiteral("テーブル更新中です。"));
    // repaint() draws the message at once, since the save runs before control returns to the event
    // loop.
    messageLabel_->repaint();
    // The window is disabled and shows the wait cursor only during the save; both are undone
    // whatever the result, and a failure is reported here, so callers need only the bool.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The store writes the file and announces the change (mastersChanged) to the pickers and
    // the history editor.
    const Status result = context_.store->saveMaster(records);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    messageLabel_->clear();
    if (!result.ok()) {
        context_.report(result.failure());
        return false;
    }
    return true;
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::setEditState(EditState state) {
    state_ = state;
    const bool editing = state != EditState::Browse;
    // Returning to Browse clears the entry and forgets the row being changed; Adding and Changing
    // leave the fields as they are, so showEntry can fill them before the switch to Changing.
    if (!editing) {
        clearEntry();
        changingRow_ = -1;
    }
    modeLabel_->setText(state == EditState::Adding     ? QStringLiteral("追加")
                        : state == EditState::Changing ? QStringLiteral("変更")
                                                       : QString());
    // 戻る works only in Browse, 登録 and キャンセル only while editing, 追加 only in Browse on a writable
    // table, and コピー only while adding.
    exitButton_->setEnabled(!editing);
    saveButton_->setEnabled(editing);
    newButton_->setEnabled(!editing && !readOnly_);
    cancelButton_->setEnabled(editing);
    copyButton_->setEnabled(state == EditState::Adding);
    // The number edit is enabled only when adding, so a changed record keeps its number.
    setEntryEnabled(editing, state == EditState::Adding);
}

template <MasterRecord Record>
void MasterMaintenanceWindow<Record>::setEntryEnabled(bool enabled, bool numberEnabled) {
    for (QWidget* widget : std::as_const(entryWidgets_))
        widget->setEnabled(enabled);
    // Set after the loop, which has just enabled the number edit and its label along with every
    // other entry widget.
    fieldEdits_.first()->setEnabled(numberEnabled);
    numberLabel_->setEnabled(numberEnabled);
    cancelGroup_->setEnabled(enabled);
    cancelCheck_->setEnabled(enabled);
    // The cancel date and reason follow the check box, and are off whenever the box itself is
    // disabled.
    updateCancelControls();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::updateCancelControls() {
    const bool on = cancelCheck_->isEnabled() && cancelCheck_->isChecked();
    cancelDate_->setEnabled(on);
    cancelReason_->setEnabled(on);
    cancelDateLabel_->setEnabled(on);
    cancelReasonLabel_->setEnabled(on);
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::clearCycleChoices() {
    // Null for a record type without cycle fields.
    if (!cycleButtons_)
        return;
    // An exclusive button group keeps one button checked, so exclusivity is lifted while all of
    // them are unchecked and restored afterwards.
    cycleButtons_->setExclusive(false);
    for (QAbstractButton* button : cycleButtons_->buttons())
        button->setChecked(false);
    cycleButtons_->setExclusive(true);
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::clearEntry() {
    for (QLineEdit* edit : std::as_const(fieldEdits_))
        edit->clear();
    // Unchecking the box also disables the date and the reason, through the toggled connection.
    cancelCheck_->setChecked(false);
    cancelReason_->clear();
    unparsedCancelDate_.reset();
    clearCycleChoices();
}

template <MasterRecord Record> Record MasterMaintenanceWindow<Record>::entryOnScreen() const {
    Record entry;
    const auto fields = entryFields<Record>();
    // Field i takes the text of edit i, which relies on fieldEdits_ matching
    // entryFields<Record>().
    for (size_t i = 0; i < fields.size(); ++i)
        entry.*fields[i] = fieldEdits_[qsizetype(i)]->text();
    // Without the check, the cancel members keep their values from a default-constructed Record,
    // so the entry carries none of the date and reason still on screen.
    if (cancelCheck_->isChecked()) {
        entry.Torikesi = cancelMark();
        entry.TorikesiDate = cancelDateOnScreen();
        entry.TorikesiRiyu = cancelReason_->text();
    }
    return entry;
}

template <MasterRecord Record>
void MasterMaintenanceWindow<Record>::showEntry(const Record& entry) {
    // Reset first so that a kept text from an earlier record never carries over to this one.
    unparsedCancelDate_.reset();
    const auto fields = entryFields<Record>();
    for (size_t i = 0; i < fields.size(); ++i)
        fieldEdits_[qsizetype(i)]->setText(entry.*fields[i]);
    const bool cancelled = isMarkedCancelled(entry);
    cancelCheck_->setChecked(cancelled);
    // The reason is shown even for a record that is not cancelled, and the date picker keeps
    // whatever date it had.
    cancelReason_->setText(entry.TorikesiRiyu);
    if (!cancelled)
        return;
    const QDate date = parseCancelDate(entry.TorikesiDate);
    // A hand-edited record whose date is not a date keeps its text unless the user picks one.
    if (date.isValid())
        cancelDate_->setDate(date);
    else
        unparsedCancelDate_ = entry.TorikesiDate;
}

template <MasterRecord Record> QString MasterMaintenanceWindow<Record>::cancelDateOnScreen() const {
    // value_or picks the kept text whenever there is one, so the picker's date is used only once
    // that text has been dropped.
    return unparsedCancelDate_.value_or(formatCancelDate(cancelDate_->date()));
}

template <MasterRecord Record> bool MasterMaintenanceWindow<Record>::entryChanged() const {
    // While adding, only the number and the name count as a change; while changing, the whole
    // entry is compared with the row being changed.
    if (state_ == EditState::Adding)
        return !fieldEdits_[0]->text().isEmpty() || !fieldEdits_[1]->text().isEmpty();
    return entryDiffersFromRecord(entryOnScreen(), model_->records().value(changingRow_));
}

// Empty, so Esc and any other reject leave the window open.
template <MasterRecord Record> void MasterMaintenanceWindow<Record>::reject() {}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::SpeedB_ExitClick() {
    // accept() is the only way out, and only from Browse.
    if (state_ == EditState::Browse)
        accept();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::SpeedB_NewClick() {
    if (state_ != EditState::Browse || readOnly_)
        return;
    setEditState(EditState::Adding);
    fieldEdits_.first()->setFocus();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::SpeedB_CopyClick() {
    if (state_ != EditState::Adding)
        return;
    // Copies from the current row, or the first; value() gives a default-constructed record when
    // the row is out of range.
    const Record record = model_->records().value(grid_->currentRowOrFirst());
    // Everything but the number, which the new record must have of its own.
    const auto fields = entryFields<Record>();
    for (size_t i = 1; i < fields.size(); ++i)
        fieldEdits_[qsizetype(i)]->setText(record.*fields[i]);
    fieldEdits_.first()->setFocus();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::SpeedB_CancelClick() {
    if (state_ == EditState::Browse)
        return;
    // The question is asked only when entryChanged() reports a change; declining it keeps the
    // entry as it is.
    if (entryChanged() &&
        !context_.services.dialogs.confirm(
            QStringLiteral("内容が変更されています。\r\nこのままキャンセルしても宜しいですか？")))
        return;
    setEditState(EditState::Browse);
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::SpeedB_SaveClick() {
    if (state_ == EditState::Browse || readOnly_)
        return;
    // The cleaned entry is written back into the edits and the reason, so the screen shows exactly
    // what is checked and saved, even when the check below fails.
    const Record entry = cleanedEntry(entryOnScreen());
    const auto fields = entryFields<Record>();
    for (size_t i = 0; i < fields.size(); ++i)
        fieldEdits_[qsizetype(i)]->setText(entry.*fields[i]);
    if (isMarkedCancelled(entry))
        cancelReason_->setText(entry.TorikesiRiyu);
    if (const Status storable = checkStorable(typedTexts(entry)); !storable.ok()) {
        context_.services.dialogs.message(failureMessage(storable.failure()));
        return;
    }

    // -1 tells applyMasterEntry that the entry is new; otherwise it names the row being changed.
    const int changing = state_ == EditState::Changing ? changingRow_ : -1;
    const MasterEdit<Record> edit = applyMasterEntry(model_->records(), entry, changing, word_);
    // A refused edit is shown as a message and leaves the entry on screen for correction.
    if (edit.refused()) {
        context_.services.dialogs.message(refusalMessage(edit.refusal));
        return;
    }
    // The grid changes only once the file holds the edit, so a failed write leaves both as
    // they were and the entry on screen for another try.
    if (!Sub_Output(edit.records))
        return;
    model_->setRecords(edit.records);
    // The cursor moves to the edit's position in the new records.
    grid_->setCurrentRowKeepingColumn(edit.position);
    setEditState(EditState::Browse);
    // Sets the shared DataUpdated flag in the context's state after each successful save.
    context_.state.DataUpdated = 1;
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::StringGrid1DblClick() {
    const int row = grid_->currentRowOrFirst();
    const Record* record = model_->recordAt(row);
    // Ignored while adding, on a read-only table, or when the row holds no record.
    if (state_ == EditState::Adding || readOnly_ || !record)
        return;
    // showEntry sets the cycle text but no radio button, so a choice left over from before is
    // cleared first.
    clearCycleChoices();
    showEntry(entryFromRecord(*record));
    // Set before setEditState(Changing), which keeps it; a switch to Browse would reset it to -1.
    changingRow_ = row;
    setEditState(EditState::Changing);
    // Focus goes to the name, since the number cannot be changed here.
    fieldEdits_[1]->setFocus();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::CheckBox1Click() {
    updateCancelControls();
}

template <MasterRecord Record> void MasterMaintenanceWindow<Record>::CycleChoiceClick(int choice) {
    // Puts the chosen choice's days into the cycle edit; the radio buttons only fill in the text,
    // and the edit holds what is saved.
    if constexpr (HasCycle<Record>)
        fieldEdits_[cycleEditIndex<Record>()]->setText(
            QString::fromUtf16(cycleChoices()[choice].days));
}

// The two explicit instantiations that the header's extern template declarations rely on.
template class MasterMaintenanceWindow<SekoRow>;
template class MasterMaintenanceWindow<ZairyoRow>;

} // namespace kivora
