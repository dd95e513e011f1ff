/*
 * Shows every customer record of the data store in a sortable grid, with prefix searches by name,
 * reading, postal code and address, and opens the customer editor and the history editor for the
 * current row. The constructor builds the controls and grid, reads the records through Sub_Read,
 * then checks the stored sort radio, whose toggled handler does the first sort. Each change made
 * in the list is written back by Sub_Output, which first re-sorts the rows into code order.
 * readFailed_ blocks every write after a failed read, unsavedChanges_ makes closing retry a failed
 * write, and closing_ stops done() from running the close query twice.
 */
#include "Sub_UserSelUnit.h"

#include "Sub_UserHedUnit.h"
#include "Sub_UserLog.h"
#include "WindowFrame.h"
#include "store/app/AppContext.h"
#include "store/app/Settings.h"
#include "store/base/Dialogs.h"
#include "store/files/IniFile.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>

namespace kivora {

using namespace Qt::StringLiterals;

namespace {

// Client size the dialog never shrinks below; stored sizes and the grid sizes below add the window
// frame to it.
constexpr int kClientWidth = 1162;
constexpr int kClientHeight = 657;
constexpr int kFrameWidth = kWindowFrameWidth;
constexpr int kFrameHeight = kWindowFrameHeight;
constexpr int kGridLeft = 27;
constexpr int kGridTop = 262;
// The grid is the outer window size less these allowances: at the minimum client width it is 1162
// + frame width - 70 pixels wide.
constexpr int kGridWidthAllowance = 70;
constexpr int kGridHeightAllowance = 332;

} // namespace

TSub_UserSelForm::TSub_UserSelForm(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_UserSelForm"));
    setWindowTitle(QStringLiteral("顧客台帳一覧"));
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    setMinimumSize(kClientWidth, kClientHeight);
    createControls();
    setUpGrid();
    applyStoredGeometry();
    Sub_Read();
    // A stored order outside 0–4 falls back to index 1, the customer-code order; a stored 7, for
    // example, checks 顧客コード.
    const int order = context_.state.settings.UserSortOrder;
    // Checking the stored order's radio sorts the list (its toggled handler): once.
    checkSortRadio(order >= 0 && order <= 4 ? order : 1);
}

void TSub_UserSelForm::createControls() {
    SpeedB_Exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {27, 12, 110, 40});
    SpeedB_New =
        makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("追加"), {170, 12, 110, 40});
    SpeedB_Upd = makeButton(this, QStringLiteral("SpeedB_Upd"), QStringLiteral("基本情報"),
                            {290, 12, 110, 40});
    SpeedB_Log = makeButton(this, QStringLiteral("SpeedB_Log"), QStringLiteral("対応記録"),
                            {410, 12, 110, 40});
    connect(SpeedB_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedB_New, &QPushButton::clicked, this, &TSub_UserSelForm::SpeedB_NewClick);
    connect(SpeedB_Upd, &QPushButton::clicked, this, &TSub_UserSelForm::SpeedB_UpdClick);
    connect(SpeedB_Log, &QPushButton::clicked, this, &TSub_UserSelForm::SpeedB_LogClick);

    // Rows 0–3 stack from the top, while runSearch receives 1–4 as the button number that
    // customerSearchField maps to a column and sort index.
    createSearchRow(0, {u"Lbl_SNO"_s, u"顧客名"_s, u"Edt_Name"_s, u"SpeedB_Sel1"_s}, 300, Lbl_SNO,
                    Edt_Name, SpeedB_Sel1);
    createSearchRow(1, {u"Label2"_s, u"フリガナ"_s, u"Edt_kana"_s, u"SpeedB_Sel2"_s}, 300, Label2,
                    Edt_kana, SpeedB_Sel2);
    createSearchRow(2, {u"Lbl_SName"_s, u"〒"_s, u"MaskEdt_Zip"_s, u"SpeedB_Sel3"_s}, 110,
                    Lbl_SName, MaskEdt_Zip, SpeedB_Sel3);
    createSearchRow(3, {u"Label1"_s, u"住所"_s, u"Edt_Addrees"_s, u"SpeedB_Sel4"_s}, 420, Label1,
                    Edt_Addrees, SpeedB_Sel4);
    Edt_Name->setInputMethodHints(Qt::ImhNone);
    Edt_kana->setInputMethodHints(Qt::ImhNone);
    Edt_Addrees->setInputMethodHints(Qt::ImhNone);
    // The mask keeps the hyphen and shows blanks as underscores, so the search reads displayText()
    // through zipOfMaskDisplay rather than the raw text; eight characters means seven digits plus
    // the hyphen.
    MaskEdt_Zip->setInputMask(QStringLiteral("000-0000;_"));
    MaskEdt_Zip->setMaxLength(8);
    MaskEdt_Zip->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(SpeedB_Sel1, &QPushButton::clicked, this, [this] { runSearch(1, Edt_Name->text()); });
    connect(SpeedB_Sel2, &QPushButton::clicked, this, [this] { runSearch(2, Edt_kana->text()); });
    connect(SpeedB_Sel3, &QPushButton::clicked, this, [this] { runSearch(3, zipSearchText()); });
    connect(SpeedB_Sel4, &QPushButton::clicked, this,
            [this] { runSearch(4, Edt_Addrees->text()); });

    const QStringList captions{QStringLiteral("最近対応した順"), QStringLiteral("顧客コード"),
                               QStringLiteral("顧客名"), QStringLiteral("郵便番号"),
                               QStringLiteral("住所")};
    auto* sortTitle =
        makeLabel(this, QStringLiteral("Label5"), QStringLiteral("並び順"), {700, 64, 200, 22});
    sortTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    sortGroup_ = new QButtonGroup(this);
    // The radio's index is its button-group id, the index checkedSortIndex returns and the
    // argument of customerSortColumn.
    for (int index = 0; index < 5; ++index) {
        auto* radio = new QRadioButton(captions[index], this);
        radio->setObjectName(QStringLiteral("RadioB_Sort%1").arg(index));
        radio->setGeometry(716, 90 + 30 * index, 200, 26);
        sortGroup_->addButton(radio, index);
        RadioB_Sort[index] = radio;
        // toggled fires on both the radio being left and the one being checked; only the checked
        // one sorts, so a change of order sorts once.
        connect(radio, &QRadioButton::toggled, this, [this, index](bool checked) {
            if (checked)
                GridSort(customerSortColumn(index));
        });
    }

    Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("◎ 対応記録が存在する場合"),
                       {kGridLeft, 234, 300, 24});
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {360, 234, 320, 24});
    Lbl_Msg->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    // Placed at the grid's lower right by resizeEvent, so its position here is overwritten.
    Label3 = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("並び順は記録されます"),
                       {0, 0, 200, 22});
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TSub_UserSelForm::createSearchRow(int row, const SearchRowNames& names, int editWidth,
                                       QLabel*& label, QLineEdit*& edit, QPushButton*& button) {
    // Row tops are 68, 108, 148 and 188; the search button sits 10 pixels right of the edit, at
    // 120 + editWidth + 10.
    const int top = 68 + 40 * row;
    label = makeLabel(this, names.label, names.caption, {kGridLeft, top, 90, 30});
    edit = new QLineEdit(this);
    edit->setObjectName(names.edit);
    edit->setGeometry(120, top, editWidth, 30);
    button = makeButton(this, names.button, QStringLiteral("検索"), {130 + editWidth, top, 70, 30});
    label->setBuddy(edit);
}

QVector<RecordTableModel<CustomerRecord>::Column> TSub_UserSelForm::columns() {
    const QStringList headers{QString(),
                              QStringLiteral("顧客コード"),
                              QStringLiteral("顧客名"),
                              QStringLiteral("フリガナ"),
                              QStringLiteral("〒"),
                              QStringLiteral("住所"),
                              QStringLiteral("電話番号"),
                              QStringLiteral("電話番号"),
                              QStringLiteral("最新対応日"),
                              QStringLiteral("最新対応日昇順仮番号")};
    // Zero widths hide the recency date and its key column, which stay available for sorting.
    const int widths[CustomerCol::Count] = {20, 100, 170, 120, 70, 380, 120, 120, 0, 0};
    QVector<RecordTableModel<CustomerRecord>::Column> table;
    // Each column's text function captures its own index by value, so a cell is cut from the
    // customer record only when it is painted.
    for (int column = 0; column < CustomerCol::Count; ++column)
        table.append({headers[column], widths[column], [column](const CustomerRecord& customer) {
                          return customerColumnText(customer, column);
                      }});
    return table;
}

void TSub_UserSelForm::setUpGrid() {
    model_ = new RecordTableModel<CustomerRecord>(columns(), this);
    StringGrid1 = new StringGridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGridModel(model_);
    StringGrid1->setHeaderColor(GridColors::SkyBlue);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->horizontalHeader()->setFixedHeight(26);
    // Same formula as resizeEvent, so the grid fits before the first resize arrives.
    StringGrid1->setGeometry(kGridLeft, kGridTop, kClientWidth + kFrameWidth - kGridWidthAllowance,
                             kClientHeight + kFrameHeight - kGridHeightAllowance);
}

void TSub_UserSelForm::applyStoredGeometry() {
    const WindowGeometry& stored = context_.state.settings.UserSelGeometry;
    move(stored.left, stored.top);
    // The stored size includes the frame; subtracting it gives the client size, raised to the
    // minimum if smaller.
    resize(std::max(stored.width - kFrameWidth, kClientWidth),
           std::max(stored.height - kFrameHeight, kClientHeight));
}

void TSub_UserSelForm::showEvent(QShowEvent* event) {
    // Centring on the current screen on every show replaces the position applyStoredGeometry set;
    // clearing closing_ lets a dialog shown again be closed again.
    QDialog::showEvent(event);
    closing_ = false;
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void TSub_UserSelForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int outerWidth = width() + kFrameWidth;
    const int outerHeight = height() + kFrameHeight;
    StringGrid1->setGeometry(kGridLeft, kGridTop, outerWidth - kGridWidthAllowance,
                             outerHeight - kGridHeightAllowance);
    const QRect grid = StringGrid1->geometry();
    // QRect::right() is left + width - 1, hence the +1 to align the label's right edge with the
    // grid's, 4 pixels below it.
    Label3->move(grid.right() + 1 - Label3->width(), grid.bottom() + 4);
}

int TSub_UserSelForm::checkedSortIndex() const {
    const int index = sortGroup_->checkedId();
    // With no radio checked yet, code order (index 1) is reported.
    return index < 0 ? 1 : index;
}

void TSub_UserSelForm::checkSortRadio(int index) {
    RadioB_Sort[index]->setChecked(true);
}

void TSub_UserSelForm::GridSort(int column) {
    // Lists of zero or one record are left unsorted.
    if (model_->recordCount() > 1)
        model_->reorder(customerSortOrder(model_->records(), column));
}

void TSub_UserSelForm::setRowButtonsEnabled(bool enabled) {
    SpeedB_Upd->setEnabled(enabled);
    SpeedB_Log->setEnabled(enabled);
}

// Reloads the list from the store, reports damaged bytes only on the first load since opening, and
// enables the row buttons only when there is a row.
void TSub_UserSelForm::Sub_Read() {
    DataStore& store = *context_.store;
    model_->setRecords(store.customerRecords());
    reportDamageOnce(store.customersDamage());
    setRowButtonsEnabled(!model_->isEmpty());
    const std::optional<Failure>& unreadable = store.customersUnreadable();
    if (!unreadable)
        return;
    // The store never writes a table it could not read; nothing can be added.
    readFailed_ = true;
    SpeedB_New->setEnabled(false);
    context_.report(*unreadable);
}

void TSub_UserSelForm::reportDamageOnce(const std::optional<Failure>& damage) {
    if (!damage || damageReported_)
        return;
    damageReported_ = true;
    context_.report(*damage);
}

// Writes the whole list to the store in code order and returns whether it succeeded; a failure is
// reported and leaves unsavedChanges_ set for FormCloseQuery to retry.
bool TSub_UserSelForm::Sub_Output() {
    if (readFailed_)
        return false;
    Lbl_Msg->setText(QStringLiteral("テーブル更新中です。"));
    // Paints the message at once, before the busy save blocks the event loop; disabling the dialog
    // keeps input out while saving.
    Lbl_Msg->repaint();
    setEnabled(false);
    Status saved;
    {
        BusyCursor busy;
        {
            // The blocker stops the code radio's toggled handler so that only the explicit
            // GridSort below sorts; the radio that loses its check ignores its own signal.
            const QSignalBlocker quiet(RadioB_Sort[1]);
            checkSortRadio(1);
        }
        GridSort(CustomerCol::Code);
        saved = context_.store->saveCustomerRecords(model_->records());
    }
    Lbl_Msg->clear();
    setEnabled(true);
    unsavedChanges_ = !saved.ok();
    if (!saved.ok())
        context_.report(saved.failure());
    return saved.ok();
}

void TSub_UserSelForm::selectCustomer(const QString& code) {
    // An unknown code leaves the current row as it was.
    const int row = findCustomerCode(model_->records(), code);
    if (row >= 0)
        StringGrid1->setCurrentRowKeepingColumn(row);
}

UserRow TSub_UserSelForm::currentCustomer() const {
    // currentCustomer falls back to the first row; a null record gives an empty customer.
    const CustomerRecord* customer = model_->recordAt(StringGrid1->currentRowOrFirst());
    return customer ? customer->row() : UserRow{};
}

void TSub_UserSelForm::SpeedB_NewClick() {
    std::optional<CustomerEdit> edit;
    {
        TSub_UserHedform editor(context_, std::nullopt, this);
        edit = editor.edit();
    }
    // Only an added customer changes the list; a cancelled or unchanged edit leaves it as it is.
    if (!edit || edit->done != CustomerEdit::Done::Added)
        return;
    model_->appendRecord(CustomerRecord::of(edit->customer));
    Sub_Output();
    selectCustomer(edit->customer.UserCD);
    setRowButtonsEnabled(true);
}

void TSub_UserSelForm::SpeedB_UpdClick() {
    if (model_->isEmpty())
        return;
    const CustomerRecord* shownCustomer = model_->recordAt(StringGrid1->currentRowOrFirst());
    std::optional<CustomerEdit> edit;
    {
        TSub_UserHedform editor(context_, shownCustomer ? shownCustomer->row() : UserRow{}, this);
        edit = editor.edit();
    }
    if (!edit)
        return;
    BusyCursor busy;
    const QString code = edit->customer.UserCD;
    if (edit->done == CustomerEdit::Done::Changed) {
        // A changed customer replaces the current row, then the save re-sorts by code and the code
        // finds the row again.
        model_->setRecord(StringGrid1->currentRowOrFirst(), CustomerRecord::of(edit->customer));
        Sub_Output();
        selectCustomer(code);
    } else if (edit->done == CustomerEdit::Done::Deleted) {
        // The customer leaves the list by its row, as a code may be empty (a blank line
        // of User.Tbl). The history is gone already: should User.Tbl refuse the write, the
        // list shows the deletion and keeps it pending until the file can be written.
        int row = StringGrid1->currentRowOrFirst();
        // If the current row no longer shows the edited code, the row is looked up by code
        // instead.
        if (const CustomerRecord* shown = model_->recordAt(row); !shown || shown->code() != code)
            row = findCustomerCode(model_->records(), code);
        model_->removeRecord(row);
        // A successful write reloads the list from the store; a failed one keeps the deletion
        // shown and pending.
        if (Sub_Output())
            Sub_Read();
        else
            unsavedChanges_ = true;
        setRowButtonsEnabled(!model_->isEmpty());
    }
}

void TSub_UserSelForm::SpeedB_LogClick() {
    if (model_->isEmpty())
        return;
    const UserRow chosen = currentCustomer();
    const QString code = chosen.UserCD;
    // A code that cannot be used in a file name is refused here with a warning, before the history
    // editor is built.
    if (!isFileNamePart(code)) {
        context_.services.dialogs.warning(
            QStringLiteral("この顧客コードにはファイル名に使えない文字が含まれているため、\r\n"
                           "対応記録を開けません。"));
        return;
    }
    // Sub_Output switches the list to code order, so the user's order is noted here and restored
    // after the save.
    const int notedOrder = checkedSortIndex();
    // The history editor announces each save through the store.
    bool historyChanged = false;
    QString lastDate = chosen.LastDate;
    {
        TSub_UserLogForm history(context_, chosen, this);
        // Both lambdas capture locals by reference; the store connection is cut right after exec()
        // so the lambda never outlives them, while the editor's connection ends with the editor.
        connect(&history, &TSub_UserLogForm::lastVisitChanged, this,
                [&lastDate](const QString& date) { lastDate = date; });
        QMetaObject::Connection announced;
        // historyChanged counts only announcements for this customer's code, and only when a store
        // exists.
        if (context_.store)
            announced = connect(context_.store, &DataStore::historyChanged, this,
                                [&](const QString& userCd) { historyChanged |= userCd == code; });
        history.exec();
        disconnect(announced);
    }
    // Without a saved history change the list and User.Tbl are left untouched; otherwise the row's
    // LastDate is updated, the list saved and reloaded, and the order and selection restored.
    if (historyChanged) {
        BusyCursor busy;
        const int row = findCustomerCode(model_->records(), code);
        if (row >= 0) {
            UserRow customer = model_->records()[row].row();
            customer.LastDate = lastDate;
            model_->setRecord(row, CustomerRecord::of(customer));
        }
        if (Sub_Output())
            Sub_Read();
        checkSortRadio(notedOrder);
        selectCustomer(code);
    }
}

QString TSub_UserSelForm::zipSearchText() const {
    // Turns the masked display, with hyphen and underscores, into the text the postal-code search
    // compares.
    return zipOfMaskDisplay(MaskEdt_Zip->displayText());
}

void TSub_UserSelForm::runSearch(int button, const QString& text) {
    // An empty search text does nothing, not even a re-sort.
    if (text.isEmpty())
        return;
    const CustomerSearchField field = customerSearchField(button);
    // Checking a radio that is already checked emits no toggled signal, so the list is sorted here
    // explicitly as well.
    checkSortRadio(field.sortIndex);
    GridSort(field.searchedColumn);
    if (!Serch_Sec(field.searchedColumn, text))
        context_.services.dialogs.information(field.notFoundMessage);
}

bool TSub_UserSelForm::Serch_Sec(int column, const QString& text) {
    BusyCursor busy;
    // The cursor moves to the name column of the current row first, so a failed search still
    // leaves the grid focused there.
    StringGrid1->setCurrentIndex(
        model_->index(StringGrid1->currentRowOrFirst(), CustomerCol::Name));
    StringGrid1->setFocus();
    if (model_->isEmpty())
        return false;
    // The result is the row findCustomerByPrefix gives for the text in that column; a negative row
    // counts as not found.
    const int row = findCustomerByPrefix(model_->records(), column, text);
    if (row < 0)
        return false;
    const QModelIndex found = model_->index(row, column);
    StringGrid1->setCurrentIndex(found);
    StringGrid1->scrollTo(found);
    StringGrid1->setFocus();
    return true;
}

bool TSub_UserSelForm::FormCloseQuery() {
    // A pending change is written once more; if that fails, the dialog stays open unless the user
    // confirms closing without saving.
    if (unsavedChanges_ && !Sub_Output() &&
        !context_.services.dialogs.confirm(
            QStringLiteral("顧客台帳の変更を保存できませんでした。\r\n"
                           "保存しないまま閉じてもよろしいですか？")))
        return false;
    SizeSettings& settings = context_.state.settings;
    // The saved size includes the frame, as applyStoredGeometry expects when it subtracts it
    // again.
    settings.UserSelGeometry = {y(), x(), width() + kFrameWidth, height() + kFrameHeight};
    settings.UserSortOrder = checkedSortIndex();
    IniFile ini(context_.state.SizeIniPath);
    const QString error = messageOf(writeUserSelSettings(ini, settings));
    // A failed settings write is reported but does not keep the dialog open.
    if (!error.isEmpty())
        context_.reportError(error);
    return true;
}

void TSub_UserSelForm::done(int result) {
    // After a successful close query, a repeated done() returns at once until showEvent clears the
    // flag.
    if (closing_)
        return;
    if (!FormCloseQuery())
        return;
    closing_ = true;
    QDialog::done(result);
}

} // namespace kivora
