#include "MasterMaintenance.h"

#include "store/AppContext.h"
#include "store/Clock.h"
#include "store/Dialogs.h"
#include "store/StorableText.h"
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

constexpr int RowHeight = 24;
constexpr int FirstEntryRow = 52;
constexpr int EntryRowStep = 30;
constexpr int LeftLabelX = 12;
constexpr int LeftEditX = 112;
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
    QPushButton* button = makeButton(parent, name, caption, {x, 8, width, 32});
    button->setFocusPolicy(Qt::NoFocus); // like a speed button: the typing stays in the field
    return button;
}

} // namespace

MasterMaintenanceForm::MasterMaintenanceForm(AppContext& context, const Setup& setup,
                                             QWidget* parent)
    : QDialog(parent), context_(context), layout_(*setup.layout), word_(setup.word),
      path_(setup.path) {
    // FormCreate: a fixed window without a close box, left through 戻る.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(word_ + QStringLiteral("テーブル　メンテナンス"));
    setFixedSize(setup.clientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildButtons();
    buildEntryFields();
    if (layout_.hasCycle())
        buildCycleFields();
    buildCancelGroup();
    buildGrid();
    Sub_Read();
}

void MasterMaintenanceForm::buildButtons() {
    exitButton_ = speedButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), 8, 80);
    saveButton_ = speedButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("登録"), 104, 80);
    newButton_ = speedButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("追加"), 188, 80);
    cancelButton_ =
        speedButton(this, QStringLiteral("SpeedB_Cancel"), QStringLiteral("キャンセル"), 272, 90);
    copyButton_ =
        speedButton(this, QStringLiteral("SpeedB_Copy"), QStringLiteral("コピー"), 366, 80);
    connect(exitButton_, &QPushButton::clicked, this, &MasterMaintenanceForm::SpeedB_ExitClick);
    connect(saveButton_, &QPushButton::clicked, this, &MasterMaintenanceForm::SpeedB_SaveClick);
    connect(newButton_, &QPushButton::clicked, this, &MasterMaintenanceForm::SpeedB_NewClick);
    connect(cancelButton_, &QPushButton::clicked, this, &MasterMaintenanceForm::SpeedB_CancelClick);
    connect(copyButton_, &QPushButton::clicked, this, &MasterMaintenanceForm::SpeedB_CopyClick);

    modeLabel_ = makeLabel(this, QStringLiteral("Lbl_Mode"), QString(), {470, 8, 80, 32});
    QFont modeFont = modeLabel_->font();
    modeFont.setBold(true);
    modeFont.setPointSize(modeFont.pointSize() + 3);
    modeLabel_->setFont(modeFont);
    modeLabel_->setStyleSheet(QStringLiteral("color: red;"));
    messageLabel_ = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {560, 8, 480, 32});
}

QLineEdit* MasterMaintenanceForm::addLabelledEdit(const QString& name, const QString& labelName,
                                                  const QString& caption, const QRect& labelRect,
                                                  const QRect& editRect) {
    QLabel* label = makeLabel(this, labelName, caption, labelRect);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(editRect);
    label->setBuddy(edit);
    entryWidgets_ << label << edit;
    if (name == u"Edt_SNo")
        numberLabel_ = label;
    return edit;
}

void MasterMaintenanceForm::buildEntryFields() {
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
    fieldEdits_ = {number, name, maker, makerNo, listPrice, sellingPrice, comment};
}

void MasterMaintenanceForm::buildCycleFields() {
    QLineEdit* cycle =
        addLabelledEdit(QStringLiteral("Edt_Cycle"), QStringLiteral("Lbl_Cycle"),
                        QStringLiteral("予定サイクル"), leftLabel(4), leftEdit(4, 70));
    cycle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), cycle));
    cycle->setInputMethodHints(Qt::ImhDigitsOnly);
    cycle->setMaxLength(9);
    fieldEdits_.insert(layout_.cycleField - 1, cycle);
    entryWidgets_ << makeLabel(this, QStringLiteral("Lbl_CycleUnit"), QStringLiteral("日"),
                               {LeftEditX + 76, entryRowY(4), 24, RowHeight});
    entryWidgets_ << makeLabel(this, QStringLiteral("Lbl_CycleHint"),
                               QStringLiteral("※予定サイクルが無い場合は、0を設定して下さい。"),
                               {LeftLabelX, entryRowY(5), 430, RowHeight});

    cycleGroup_ = new QGroupBox(QStringLiteral("予定サイクル　簡単設定"), this);
    cycleGroup_->setObjectName(QStringLiteral("GroupBox2"));
    cycleGroup_->setGeometry(MiddleLabelX, entryRowY(3) - 4, 380, 60);
    cycleButtons_ = new QButtonGroup(this);
    // Shown in the order of the choices' lengths, "なし" last; the ids index cycleChoices().
    const QStringList names{QStringLiteral("RadioB_0"), QStringLiteral("RadioB_30"),
                            QStringLiteral("RadioB_1"), QStringLiteral("RadioB_2"),
                            QStringLiteral("RadioB_5"), QStringLiteral("RadioB_7"),
                            QStringLiteral("RadioB_10")};
    const QVector<CycleChoice>& choices = cycleChoices();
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
            &MasterMaintenanceForm::CycleChoiceClick);
    entryWidgets_ << cycleGroup_;
}

void MasterMaintenanceForm::buildCancelGroup() {
    const int groupWidth = width() - CancelGroupX - 8;
    cancelGroup_ = new QGroupBox(this);
    cancelGroup_->setObjectName(QStringLiteral("GroupBox1"));
    cancelGroup_->setGeometry(CancelGroupX, FirstEntryRow - 6, groupWidth, 126);
    cancelCheck_ = new QCheckBox(QStringLiteral("取消する"), cancelGroup_);
    cancelCheck_->setObjectName(QStringLiteral("CheckBox1"));
    cancelCheck_->setGeometry(12, 24, 120, 24);
    connect(cancelCheck_, &QCheckBox::toggled, this, &MasterMaintenanceForm::CheckBox1Click);

    cancelDateLabel_ = makeLabel(cancelGroup_, QStringLiteral("Lbl_TorikesiDate"),
                                 QStringLiteral("取消日"), {12, 56, 64, RowHeight});
    cancelDate_ = new QDateEdit(cancelGroup_);
    cancelDate_->setObjectName(QStringLiteral("DateTimeP"));
    cancelDate_->setGeometry(80, 56, 120, RowHeight);
    cancelDate_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    cancelDate_->setCalendarPopup(true);
    cancelDate_->setDate(context_.services.clock.today());
    connect(cancelDate_, &QDateEdit::dateChanged, this, [this] { unparsedCancelDate_.reset(); });

    cancelReasonLabel_ = makeLabel(cancelGroup_, QStringLiteral("Lbl_Torikesi"),
                                   QStringLiteral("取消理由"), {12, 88, 64, RowHeight});
    cancelReason_ = new QLineEdit(cancelGroup_);
    cancelReason_->setObjectName(QStringLiteral("Edt_Torikesi"));
    cancelReason_->setGeometry(80, 88, groupWidth - 92, RowHeight);
    cancelDateLabel_->setBuddy(cancelDate_);
    cancelReasonLabel_->setBuddy(cancelReason_);
}

void MasterMaintenanceForm::buildGrid() {
    const int top = layout_.hasCycle() ? entryRowY(6) + 6 : entryRowY(4) + 10;
    makeLabel(this, QStringLiteral("Label3"),
              QStringLiteral("該当行のダブルクリックで変更が可能です"),
              {LeftLabelX, top, 400, RowHeight});

    QStringList headers{QString(), word_ + QStringLiteral("番号"), word_ + QStringLiteral("名"),
                        QStringLiteral("メーカー"), QStringLiteral("メーカー番号")};
    QVector<int> widths{10, 100, 170, 170, 100};
    if (layout_.hasCycle()) {
        headers << QStringLiteral("予定");
        widths << 50;
    }
    headers << QStringLiteral("定価") << QStringLiteral("販売価") << QStringLiteral("コメント")
            << QStringLiteral("取消") << QStringLiteral("取消日付") << QStringLiteral("取消理由");
    widths << 50 << 60 << 100 << 70 << 70 << 100;
    // Column k shows field k of the record; column 0 is the narrow fixed column.
    QVector<RecordTableModel<MasterRow>::Column> columns;
    for (int column = 0; column < headers.size(); ++column)
        columns.append({headers[column], widths[column],
                        [column](const MasterRow& row) { return row.value(column); }});
    model_ = new RecordTableModel<MasterRow>(std::move(columns), this);

    grid_ = new StringGridView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setGridModel(model_);
    grid_->setHeaderColor(GridColors::LightGreen);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    const int gridTop = top + RowHeight + 2;
    grid_->setGeometry(8, gridTop, width() - 16, height() - gridTop - 8);
    connect(grid_, &StringGridView::cellDoubleClicked, this,
            &MasterMaintenanceForm::StringGrid1DblClick);
}

void MasterMaintenanceForm::Sub_Read() {
    const MasterTable table = readMasterTable(path_, layout_);
    encoding_ = table.encoding;
    model_->setRecords(table.rows);
    if (!table.readError.isEmpty()) {
        // Saving over a file that could not be read would replace every record with the new one.
        readOnly_ = true;
        context_.reportError(QStringLiteral("ファイルを読み込めませんでした。\r\n") + path_ +
                             QStringLiteral("\r\n(") + table.readError + u')');
        setEditState(EditState::Browse);
        messageLabel_->setText(QStringLiteral("ファイルを読み込めないため、変更できません。"));
        return;
    }
    setEditState(table.rows.isEmpty() ? EditState::Adding : EditState::Browse);
    if (state_ == EditState::Adding)
        fieldEdits_.first()->setFocus();
}

bool MasterMaintenanceForm::Sub_Output(const MasterRows& rows) {
    context_.state.ChangedFlag = 1;
    messageLabel_->setText(QStringLiteral("テーブル更新中です。"));
    messageLabel_->repaint();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status result =
        saveMasterTable(path_, rows, layout_, context_.state.BkupSystemFolder, encoding_);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    messageLabel_->clear();
    if (!result.ok()) {
        context_.report(result.failure());
        return false;
    }
    return true;
}

MasterRows MasterMaintenanceForm::records() const {
    return model_->records();
}

void MasterMaintenanceForm::setEditState(EditState state) {
    state_ = state;
    const bool editing = state != EditState::Browse;
    if (!editing) {
        clearEntry();
        changingRow_ = -1;
    }
    modeLabel_->setText(state == EditState::Adding     ? QStringLiteral("追加")
                        : state == EditState::Changing ? QStringLiteral("変更")
                                                       : QString());
    exitButton_->setEnabled(!editing);
    saveButton_->setEnabled(editing);
    newButton_->setEnabled(!editing && !readOnly_);
    cancelButton_->setEnabled(editing);
    copyButton_->setEnabled(state == EditState::Adding);
    setEntryEnabled(editing, state == EditState::Adding);
}

void MasterMaintenanceForm::setEntryEnabled(bool enabled, bool numberEnabled) {
    for (QWidget* widget : std::as_const(entryWidgets_))
        widget->setEnabled(enabled);
    fieldEdits_.first()->setEnabled(numberEnabled);
    numberLabel_->setEnabled(numberEnabled);
    cancelGroup_->setEnabled(enabled);
    cancelCheck_->setEnabled(enabled);
    updateCancelControls();
}

void MasterMaintenanceForm::updateCancelControls() {
    const bool on = cancelCheck_->isEnabled() && cancelCheck_->isChecked();
    cancelDate_->setEnabled(on);
    cancelReason_->setEnabled(on);
    cancelDateLabel_->setEnabled(on);
    cancelReasonLabel_->setEnabled(on);
}

void MasterMaintenanceForm::clearCycleChoices() {
    if (!cycleButtons_)
        return;
    cycleButtons_->setExclusive(false);
    for (QAbstractButton* button : cycleButtons_->buttons())
        button->setChecked(false);
    cycleButtons_->setExclusive(true);
}

void MasterMaintenanceForm::clearEntry() {
    for (QLineEdit* edit : std::as_const(fieldEdits_))
        edit->clear();
    cancelCheck_->setChecked(false);
    cancelReason_->clear();
    unparsedCancelDate_.reset();
    clearCycleChoices();
}

MasterEntry MasterMaintenanceForm::entryOnScreen() const {
    MasterEntry entry;
    for (const QLineEdit* edit : fieldEdits_)
        entry.fields.append(edit->text());
    entry.cancelled = cancelCheck_->isChecked();
    if (entry.cancelled) {
        entry.cancelDate = cancelDateOnScreen();
        entry.cancelReason = cancelReason_->text();
    }
    return entry;
}

void MasterMaintenanceForm::showEntry(const MasterEntry& entry) {
    unparsedCancelDate_.reset();
    for (int i = 0; i < fieldEdits_.size(); ++i)
        fieldEdits_[i]->setText(entry.fields.value(i));
    cancelCheck_->setChecked(entry.cancelled);
    cancelReason_->setText(entry.cancelReason);
    if (!entry.cancelled)
        return;
    const QDate date = parseCancelDate(entry.cancelDate);
    // A hand-edited row whose date is not a date keeps its text unless the user picks one.
    if (date.isValid())
        cancelDate_->setDate(date);
    else
        unparsedCancelDate_ = entry.cancelDate;
}

QString MasterMaintenanceForm::cancelDateOnScreen() const {
    return unparsedCancelDate_.value_or(formatCancelDate(cancelDate_->date()));
}

bool MasterMaintenanceForm::entryChanged() const {
    if (state_ == EditState::Adding)
        return !fieldEdits_[0]->text().isEmpty() || !fieldEdits_[1]->text().isEmpty();
    return entryDiffersFromRow(entryOnScreen(), model_->records().value(changingRow_), layout_);
}

void MasterMaintenanceForm::reject() {}

void MasterMaintenanceForm::SpeedB_ExitClick() {
    if (state_ == EditState::Browse)
        accept();
}

void MasterMaintenanceForm::SpeedB_NewClick() {
    if (state_ != EditState::Browse || readOnly_)
        return;
    setEditState(EditState::Adding);
    fieldEdits_.first()->setFocus();
}

void MasterMaintenanceForm::SpeedB_CopyClick() {
    if (state_ != EditState::Adding)
        return;
    const MasterRow row = model_->records().value(grid_->currentRowOrFirst());
    for (int field = 2; field <= layout_.entryFieldCount(); ++field)
        fieldEdits_[field - 1]->setText(row.value(field));
    fieldEdits_.first()->setFocus();
}

void MasterMaintenanceForm::SpeedB_CancelClick() {
    if (state_ == EditState::Browse)
        return;
    if (entryChanged() &&
        !context_.services.dialogs.confirm(
            QStringLiteral("内容が変更されています。\r\nこのままキャンセルしても宜しいですか？")))
        return;
    setEditState(EditState::Browse);
}

void MasterMaintenanceForm::SpeedB_SaveClick() {
    if (state_ == EditState::Browse || readOnly_)
        return;
    const MasterEntry entry = cleanedEntry(entryOnScreen(), layout_);
    for (int i = 0; i < fieldEdits_.size(); ++i)
        fieldEdits_[i]->setText(entry.fields[i]);
    if (entry.cancelled)
        cancelReason_->setText(entry.cancelReason);
    if (const Status storable = checkStorable(entry.fields + QStringList{entry.cancelReason});
        !storable.ok()) {
        context_.services.dialogs.message(failureMessage(storable.failure()));
        return;
    }

    const int changing = state_ == EditState::Changing ? changingRow_ : -1;
    const MasterEdit edit = applyMasterEntry(records(), entry, changing, layout_, word_);
    if (edit.refused()) {
        context_.services.dialogs.message(edit.refusal);
        return;
    }
    // The grid changes only once the file holds the edit, so a failed write leaves both as
    // they were and the entry on screen for another try.
    if (!Sub_Output(edit.rows))
        return;
    model_->setRecords(edit.rows);
    grid_->setCurrentRowKeepingColumn(edit.position);
    setEditState(EditState::Browse);
    context_.state.DataUpdated = 1;
}

void MasterMaintenanceForm::StringGrid1DblClick() {
    const int row = grid_->currentRowOrFirst();
    const MasterRow* record = model_->recordAt(row);
    if (state_ == EditState::Adding || readOnly_ || !record)
        return;
    const MasterEntry entry = entryFromRow(*record, layout_);
    clearCycleChoices();
    showEntry(entry);
    changingRow_ = row;
    setEditState(EditState::Changing);
    fieldEdits_[1]->setFocus();
}

void MasterMaintenanceForm::CheckBox1Click() {
    updateCancelControls();
}

void MasterMaintenanceForm::CycleChoiceClick(int choice) {
    if (layout_.hasCycle())
        fieldEdits_[layout_.cycleField - 1]->setText(
            QString::fromUtf16(cycleChoices()[choice].days));
}

} // namespace kivora
