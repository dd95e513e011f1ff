/*
 * Runs the modal editor for one customer's basic data. The constructor builds fixed-position
 * controls, then FormCreate picks add or change mode from whether a customer was given. Saving
 * passes through cleanAndCheckInput and then registerDespiteLikeCustomers. Only after both succeed
 * are the fields copied into customer_ and the outcome stored in result_ before accept. "戻る", Esc
 * and close share cancelConfirmed. Previous/next and the taken-code check read the records behind
 * the customer list's grid, borrowed from the parent. Deletion goes through the data store, and a
 * key release in the postal-code field fills the address from the store's postal data.
 */
#include "Sub_UserHedUnit.h"

#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/files/StorableText.h"
#include "store/files/Zsubrtn.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"
#include "store/records/DuplicateIndex.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kivora {

using namespace Qt::StringLiterals;

namespace {

constexpr int kClientWidth = 1064;
constexpr int kClientHeight = 524;
constexpr int kLabelLeft = 48;
constexpr int kEditLeft = 190;
// Rows are stacked by rowRect: row n starts at 86 + 46·n, so row 3 (the postal code) sits at y 224
// and row 6 at 362.
constexpr int kFirstRowTop = 86;
constexpr int kRowStep = 46;
constexpr int kRowHeight = 32;

// Text shown in Lbl_Syu to tell the user which mode the editor is in.
const QString kAddMode = u"追加"_s;
const QString kChangeMode = u"変更"_s;
// A phone field whose text equals one of these blank patterns is saved as an empty string by
// SpeedB_SaveClick.
const QString kEmptyTel1 = u"   -   -    "_s;
const QString kEmptyTel2 = u"   -    -    "_s;

// Example: rowRect(2, 190, 440) gives {190, 178, 440, 32}, the フリガナ edit box.
QRect rowRect(int row, int left, int width) {
    return {left, kFirstRowTop + kRowStep * row, width, kRowHeight};
}

} // namespace

// No customer means adding, with customer_ a default UserRow. CustomizeWindowHint with only
// WindowTitleHint turns off the title bar's default buttons.
TSub_UserHedform::TSub_UserHedform(AppContext& context, std::optional<UserRow> customer,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context), customer_(customer.value_or(UserRow{})), adding_(!customer) {
    setObjectName(u"TSub_UserHedform"_s);
    setWindowTitle(u"顧客台帳（基本情報）"_s);
    setFont(QFont(u"ＭＳ Ｐゴシック"_s, 12));
    setFixedSize(kClientWidth, kClientHeight);
    // Without a parent, or one lacking a "StringGrid1" view, grid_ stays null until
    // setCustomerGrid. Previous/next and the taken-code check then do nothing.
    if (parent)
        grid_ = parent->findChild<StringGridView*>(u"StringGrid1"_s);
    // FormCreate writes into the controls, so they must exist first.
    createControls();
    FormCreate();
}

void TSub_UserHedform::createControls() {
    Label6 = makeLabel(this, u"Label6"_s, u"基本情報"_s, {kLabelLeft, 22, 160, 40});
    QFont titleFont = font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    Label6->setFont(titleFont);
    Lbl_Syu = makeLabel(this, u"Lbl_Syu"_s, QString(), {kEditLeft + 24, 26, 90, 34});
    Lbl_Syu->setAlignment(Qt::AlignCenter);
    Lbl_Syu->setStyleSheet(
        u"background-color: #fff0c0; border: 1px solid #a08040; font-weight: bold;"_s);

    // Code and phone fields prefer Latin input without prediction.
    const auto ascii = Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
    Lbl_UserCD = makeLabel(this, u"Lbl_UserCD"_s, u"顧客コード"_s, rowRect(0, kLabelLeft, 130));
    Edt_UserCD = makeLineEdit(this, u"Edt_UserCD"_s, rowRect(0, kEditLeft, 240), ascii);
    Lbl_SName = makeLabel(this, u"Lbl_SName"_s, u"顧客名"_s, rowRect(1, kLabelLeft, 130));
    Edt_UserName = makeLineEdit(this, u"Edt_UserName"_s, rowRect(1, kEditLeft, 440), Qt::ImhNone);
    Label9 = makeLabel(this, u"Label9"_s, u"例) 日本太郎"_s, rowRect(1, kEditLeft + 460, 300));
    Label8 = makeLabel(this, u"Label8"_s, u"フリガナ"_s, rowRect(2, kLabelLeft, 130));
    Edt_Kana = makeLineEdit(this, u"Edt_Kana"_s, rowRect(2, kEditLeft, 440), Qt::ImhNone);
    Label10 =
        makeLabel(this, u"Label10"_s, u"例)  ニッポンタロウ"_s, rowRect(2, kEditLeft + 460, 300));
    Label1 = makeLabel(this, u"Label1"_s, u"〒"_s, rowRect(3, kLabelLeft, 130));
    MaskEdt_Zip =
        makeLineEdit(this, u"MaskEdt_Zip"_s, rowRect(3, kEditLeft, 130), Qt::ImhDigitsOnly);
    // The mask admits digits only, shows blanks as '_' and keeps the dash, so the text is at most
    // 8 characters long.
    MaskEdt_Zip->setInputMask(u"000-0000;_"_s);
    MaskEdt_Zip->setMaxLength(8);
    // Key releases in this field reach eventFilter, which triggers the postal lookup.
    MaskEdt_Zip->installEventFilter(this);
    Label2 = makeLabel(this, u"Label2"_s, u"住所"_s, rowRect(4, kLabelLeft, 130));
    Edt_Addrees = makeLineEdit(this, u"Edt_Addrees"_s, rowRect(4, kEditLeft, 820), Qt::ImhNone);
    Label3 = makeLabel(this, u"Label3"_s, u"電話番号1"_s, rowRect(5, kLabelLeft, 130));
    Edt_Tel1 = makeLineEdit(this, u"Edt_Tel1"_s, rowRect(5, kEditLeft, 240), ascii);
    Edt_Tel1->setMaxLength(15);
    Label4 = makeLabel(this, u"Label4"_s, u"電話番号2"_s, rowRect(6, kLabelLeft, 130));
    Edt_tel2 = makeLineEdit(this, u"Edt_tel2"_s, rowRect(6, kEditLeft, 240), ascii);
    Edt_tel2->setMaxLength(15);
    Label5 = makeLabel(this, u"Label5"_s, u"例) 03-123-4567   03(123)4567"_s,
                       rowRect(5, kEditLeft + 260, 400));
    // Each field is named by its label, for screen readers.
    Lbl_UserCD->setBuddy(Edt_UserCD);
    Lbl_SName->setBuddy(Edt_UserName);
    Label8->setBuddy(Edt_Kana);
    Label1->setBuddy(MaskEdt_Zip);
    Label2->setBuddy(Edt_Addrees);
    Label3->setBuddy(Edt_Tel1);
    Label4->setBuddy(Edt_tel2);

    // 524 − 76 = 448, so the 50-pixel buttons end 26 pixels above the bottom edge.
    const int buttonTop = kClientHeight - 76;
    SpeedB_Mae = makeButton(this, u"SpeedB_Mae"_s, u"前へ"_s, {kLabelLeft, buttonTop, 130, 50});
    SpeedB_Mae->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    SpeedB_Next =
        makeButton(this, u"SpeedB_Next"_s, u"次へ"_s, {kLabelLeft + 140, buttonTop, 130, 50});
    SpeedB_Next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // Right-to-left places the arrow icon after the text on "次へ".
    SpeedB_Next->setLayoutDirection(Qt::RightToLeft);
    SpeedB_Del =
        makeButton(this, u"SpeedB_Del"_s, u"削除"_s, {kLabelLeft + 330, buttonTop, 130, 50});
    // Deletion stays disabled unless FormCreate finds a customer to change.
    SpeedB_Del->setEnabled(false);
    SpeedB_Save = makeButton(this, u"SpeedB_Save"_s, u"登録"_s, {740, buttonTop, 130, 50});
    SpeedB_Exit = makeButton(this, u"SpeedB_Exit"_s, u"戻る"_s, {886, buttonTop, 130, 50});

    connect(SpeedB_Save, &QPushButton::clicked, this, &TSub_UserHedform::SpeedB_SaveClick);
    connect(SpeedB_Exit, &QPushButton::clicked, this, &TSub_UserHedform::SpeedB_ExitClick);
    connect(SpeedB_Mae, &QPushButton::clicked, this, &TSub_UserHedform::SpeedB_MaeClick);
    connect(SpeedB_Next, &QPushButton::clicked, this, &TSub_UserHedform::SpeedB_NextClick);
    connect(SpeedB_Del, &QPushButton::clicked, this, &TSub_UserHedform::SpeedB_DelClick);
}

bool TSub_UserHedform::isAddMode() const {
    return adding_;
}

// result_ is cleared first, so a window left through "戻る" returns nothing; only save and delete
// set it before accepting.
std::optional<CustomerEdit> TSub_UserHedform::edit() {
    result_.reset();
    exec();
    return result_;
}

// In add mode there is no list position or stored customer, so stepping and deleting are turned
// off and the zip starts from the empty pattern.
void TSub_UserHedform::FormCreate() {
    result_.reset();
    Lbl_Syu->setText(adding_ ? kAddMode : kChangeMode);
    if (isAddMode()) {
        SpeedB_Next->setEnabled(false);
        SpeedB_Mae->setEnabled(false);
        SpeedB_Del->setEnabled(false);
        setZipText(UserRow::emptyZip());
        return;
    }
    showCustomer(customer_);
    // In change mode the code cannot be edited; cleanAndCheckInput also leaves it uncleaned.
    Edt_UserCD->setEnabled(false);
    Lbl_UserCD->setEnabled(false);
    SpeedB_Del->setEnabled(true);
}

void TSub_UserHedform::showCustomer(const UserRow& customer) {
    Edt_UserCD->setText(customer.UserCD);
    Edt_UserName->setText(customer.UserName);
    Edt_Kana->setText(customer.Kana);
    setZipText(customer.Zip);
    Edt_Addrees->setText(customer.Address);
    Edt_Tel1->setText(customer.Tel1);
    Edt_tel2->setText(customer.Tel2);
    // The zip is read back through the mask, so cancelConfirmed compares two values that both came
    // through zipText.
    shownZip_ = zipText();
}

QString TSub_UserHedform::zipText() const {
    return zipOfMaskDisplay(MaskEdt_Zip->displayText());
}

void TSub_UserHedform::setZipText(const QString& zip) {
    MaskEdt_Zip->setText(maskTextOfZip(zip));
}

void TSub_UserHedform::message(const QString& text) {
    context_.services.dialogs.message(text);
}

// Returns true without asking when nothing counts as changed. In add mode only the code, name and
// kana count; in change mode the code, name, kana, zip and address are compared with customer_.
bool TSub_UserHedform::cancelConfirmed() {
    const UserRow& current = customer_;
    bool changed = false;
    if (isAddMode())
        changed = !Edt_UserCD->text().isEmpty() || !Edt_UserName->text().isEmpty() ||
                  !Edt_Kana->text().isEmpty();
    else
        changed = Edt_UserCD->text() != current.UserCD ||
                  Edt_UserName->text() != current.UserName || Edt_Kana->text() != current.Kana ||
                  zipText() != shownZip_ || Edt_Addrees->text() != current.Address;
    if (!changed)
        return true;
    return context_.services.dialogs.confirm(
        u"内容が変更されています。\r\nこのままキャンセルしても宜しいですか？"_s);
}

bool TSub_UserHedform::cleanAndCheckInput() {
    // Checked before any field is rewritten, so a refused zip leaves every field as the user typed
    // it.
    if (zipText().size() != 8) {
        message(refusalMessage(Refusal{RefusalReason::ZipNotEightCharacters}));
        return false;
    }
    if (isAddMode()) {
        // The code names the customer's files; it is checked as typed, so a refused
        // character is named, and as it will be stored, since cleaning can make one
        // (".'." becomes "..").
        for (const QString& code : {Edt_UserCD->text(), cleanFieldText(Edt_UserCD->text())}) {
            const QString problem = refusalMessage(newCustomerCodeProblem(code));
            if (!problem.isEmpty()) {
                message(problem);
                return false;
            }
        }
    }
    // An existing code is the key of the customer's files and stays exactly as stored.
    if (isAddMode())
        Edt_UserCD->setText(cleanFieldText(Edt_UserCD->text()));
    for (QLineEdit* edit : {Edt_UserName, Edt_Kana, Edt_Addrees, Edt_Tel1, Edt_tel2})
        edit->setText(cleanFieldText(edit->text()));
    // The zip goes out of the mask, is cleaned and goes back in, so zipText reflects the cleaned
    // value.
    setZipText(cleanFieldText(zipText()));
    // All seven fields are checked together after cleaning; the first failure is shown and nothing
    // is saved.
    if (const Status storable =
            checkStorable({Edt_UserCD->text(), Edt_UserName->text(), Edt_Kana->text(), zipText(),
                           Edt_Addrees->text(), Edt_Tel1->text(), Edt_tel2->text()});
        !storable.ok()) {
        message(failureMessage(storable.failure()));
        return false;
    }

    // Phone numbers are optional. The code is required as well, but only when adding.
    const bool requiredFilled = !Edt_UserName->text().isEmpty() && !Edt_Kana->text().isEmpty() &&
                                !zipText().isEmpty() && !Edt_Addrees->text().isEmpty();
    if (!isAddMode()) {
        if (!requiredFilled) {
            message(refusalMessage(Refusal{RefusalReason::CustomerFieldsRequired}));
            return false;
        }
        return true;
    }
    if (!requiredFilled || Edt_UserCD->text().isEmpty()) {
        message(refusalMessage(Refusal{RefusalReason::NewCustomerFieldsRequired}));
        return false;
    }
    // The code is compared with the records the list shows. The message names the customer who
    // already holds it, and without a lent grid this check is skipped.
    if (const QVector<CustomerRecord>* customers = listedCustomers()) {
        const int taken = findCustomerCode(*customers, Edt_UserCD->text());
        if (taken >= 0) {
            message(refusalMessage(
                Refusal{RefusalReason::CodeTaken, {}, (*customers)[taken].row().UserName}));
            return false;
        }
    }
    // A new customer starts with no last visit.
    customer_.LastDate = UserRow::noLastDate();
    return true;
}

// Customers that look like the one about to be registered are listed and the user decides;
// when changing a customer, only likenesses the change brings are asked about. The data
// store keeps the index over its customers, so the check costs a few look-ups.
bool TSub_UserHedform::registerDespiteLikeCustomers() {
    // Without a data store there is nothing to compare, and registering goes ahead.
    if (!context_.store)
        return true;
    DataStore& store = *context_.store;
    const QVector<CustomerRecord>& customers = store.customerRecords();
    const DuplicateIndex& duplicates = store.duplicateIndex();
    const UserRow candidate{Edt_UserCD->text(),  Edt_UserName->text(), Edt_Kana->text(), zipText(),
                            Edt_Addrees->text(), Edt_Tel1->text(),     Edt_tel2->text(), {}};
    QVector<int> found = duplicates.probableDuplicates(candidate);
    if (!isAddMode()) {
        const QVector<int> before = duplicates.probableDuplicates(customer_);
        // Example: a customer who already resembled records 4 and 9 and after the change resembles
        // 4, 9 and 12 is asked about record 12 only.
        found.removeIf([&](int i) { return before.contains(i); });
    }
    if (found.isEmpty())
        return true;
    QVector<UserRow> alike;
    for (const int i : found)
        alike.append(customers[i].row());
    // Confirming means register anyway; declining keeps the window open.
    return context_.services.dialogs.confirm(duplicateQuestion(alike));
}

void TSub_UserHedform::SpeedB_SaveClick() {
    // The likeness check runs on the cleaned fields, so it must come second. If either step fails
    // the editor stays open and customer_ is untouched.
    if (!cleanAndCheckInput() || !registerDespiteLikeCustomers())
        return;
    UserRow& customer = customer_;
    customer.UserCD = Edt_UserCD->text();
    customer.UserName = Edt_UserName->text();
    customer.Kana = Edt_Kana->text();
    customer.Zip = zipText();
    customer.Address = Edt_Addrees->text();
    customer.Tel1 = Edt_Tel1->text() == kEmptyTel1 ? QString() : Edt_Tel1->text();
    customer.Tel2 = Edt_tel2->text() == kEmptyTel2 ? QString() : Edt_tel2->text();
    result_ =
        CustomerEdit{adding_ ? CustomerEdit::Done::Added : CustomerEdit::Done::Changed, customer};
    // Raised so the rest of the program knows data has changed.
    context_.state.DataUpdated = 1;
    QDialog::accept();
}

void TSub_UserHedform::SpeedB_ExitClick() {
    if (!cancelConfirmed())
        return;
    result_.reset();
    QDialog::reject();
}

// Esc and the window close run the same change check as "戻る".
void TSub_UserHedform::reject() {
    SpeedB_ExitClick();
}

void TSub_UserHedform::SpeedB_MaeClick() {
    if (isAddMode() || !grid_ || !cancelConfirmed())
        return;
    // currentRowOrFirst is a 0-based index and listRow counts from 1, so index 0 gives listRow 1,
    // which is already the first customer.
    const int listRow = grid_->currentRowOrFirst() + 1;
    if (listRow <= 1) {
        context_.services.dialogs.information(u"最初の顧客台帳です。"_s);
        return;
    }
    stepTo(listRow - 1);
}

void TSub_UserHedform::SpeedB_NextClick() {
    if (isAddMode() || !grid_ || !cancelConfirmed())
        return;
    const int listRow = grid_->currentRowOrFirst() + 1;
    // The customers the list shows (the store's, less a deletion not yet written).
    const QVector<CustomerRecord>* customers = listedCustomers();
    // With 10 listed customers, index 9 gives listRow 10, which is not below 10, so the
    // last-customer notice is shown.
    if (!customers || listRow >= customers->size()) {
        context_.services.dialogs.information(u"最後の顧客台帳です。"_s);
        return;
    }
    stepTo(listRow + 1);
}

const QVector<CustomerRecord>* TSub_UserHedform::listedCustomers() const {
    const auto* model =
        grid_ ? dynamic_cast<RecordTableModel<CustomerRecord>*>(grid_->gridModel()) : nullptr;
    return model ? &model->records() : nullptr;
}

void TSub_UserHedform::stepTo(int listRow) {
    const QVector<CustomerRecord>* customers = listedCustomers();
    // Out-of-range rows are ignored. Moving the grid's selection keeps the list and the editor on
    // the same customer, and replacing customer_ makes later change checks compare against the
    // customer stepped to.
    if (!customers || listRow < 1 || listRow > customers->size())
        return;
    grid_->setCurrentRowKeepingColumn(listRow - 1);
    customer_ = (*customers)[listRow - 1].row();
    showCustomer(customer_);
    Edt_UserCD->setEnabled(false);
}

void TSub_UserHedform::SpeedB_DelClick() {
    if (isAddMode())
        return;
    if (!context_.services.dialogs.confirm(
            u"現在表示されています顧客台帳を\r\n削除してもよしいですか？\r\n\r\n"
            u"このまま削除しますと、\r\n対応履歴も削除されます。\r\n"
            u"但し既に作成されている予定は削除されません"_s))
        return;
    const QString code = Edt_UserCD->text();
    // The wait cursor is released before any report or message, so dialogs show the normal cursor.
    BusyCursor busy;
    // The store removes the files and announces the customer's history change.
    const CustomerFilesRemoval removal =
        context_.store->removeCustomerFiles(code, context_.services.clock);
    busy.release();
    // A failure is reported. When the history file was still removed, the customer counts as
    // deleted and the editor closes.
    if (!removal.status.ok()) {
        context_.report(removal.status.failure());
        // Without the history file removed the customer stays, and so does the window.
        if (!removal.historyRemoved())
            return;
    }
    // A deletion result carries only the code and the last visit date; other fields stay default.
    UserRow deleted;
    deleted.UserCD = code;
    deleted.LastDate = customer_.LastDate;
    result_ = CustomerEdit{CustomerEdit::Done::Deleted, deleted};
    message(u"指定の顧客台帳は削除されました。"_s);
    QDialog::accept();
}

bool TSub_UserHedform::eventFilter(QObject* watched, QEvent* event) {
    // Only key releases in the postal-code field are acted on; every event still goes to QDialog.
    if (watched == MaskEdt_Zip && event->type() == QEvent::KeyRelease)
        MaskEdt_ZipKeyUp();
    return QDialog::eventFilter(watched, event);
}

// A new installation selects no postal region, so nothing is found until one is chosen.
void TSub_UserHedform::tellWhenNoRegionIsSelected() {
    // The notice appears at most once per editor window.
    if (regionNoticeShown_ || anyPostalRegionSelected(context_.state.settings))
        return;
    regionNoticeShown_ = true;
    context_.services.dialogs.information(
        u"郵便番号データの地域が選択されていません。各種設定で地域を選んで下さい。"_s);
}

void TSub_UserHedform::MaskEdt_ZipKeyUp() {
    const QString key = zipLookupKey(zipText());
    // Nothing is looked up until the key made from the zip is all digits.
    if (!IsAllDigits(key))
        return;
    // An empty address, whether because there is no store or no match, may mean no region has been
    // chosen, so the notice is considered.
    const QString address = context_.store ? context_.store->postalAddress(key) : QString();
    if (address.isEmpty()) {
        tellWhenNoRegionIsSelected();
        return;
    }
    Edt_Addrees->setText(address);
    Edt_Addrees->setFocus();
    // Passing false moves the cursor to the end of the filled address without selecting it, so
    // typing continues after it.
    Edt_Addrees->end(false);
}

} // namespace kivora
