/*
 * Provides a dialog that renames a staff member throughout the stored data. Two edits hold the
 * current and the new name, and each has a drop-down of the store's staff names that fills its
 * edit. A run first checks both names with checkStaffNames; a refusal shows its message and moves
 * focus to the edit at fault. Otherwise the dialog disables itself and calls
 * changeStaffEverywhere, which reports progress into two labels. It then shows either the error or
 * two result messages, and closes as Accepted.
 */
#include "TantoUnit.h"

#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/care/StaffChange.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivora {

namespace {

// An edit with the staff list in a drop-down beside it; choosing an item fills the edit.
QComboBox* makeStaffChooser(QWidget* parent, const QString& name, const QRect& geometry,
                            const QStringList& staff, QLineEdit* edit) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(geometry);
    combo->addItems(staff);
    // With no item current, the drop-down shows no name until the user picks one.
    combo->setCurrentIndex(-1);
    // activated fires only on a user choice, so filling the list does not overwrite the edit.
    // Because the edit is the context object, the connection ends when the edit is destroyed.
    QObject::connect(combo, &QComboBox::activated, edit,
                     [combo, edit](int index) { edit->setText(combo->itemText(index)); });
    return combo;
}

} // namespace

TTantoForm::TTantoForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TTantoForm"));
    setWindowTitle(QStringLiteral("担当者　一括変更"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(728, 337);
    auto* exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    auto* run = makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("一括変更"),
                           {140, 16, 110, 36});
    makeLabel(
        this, QStringLiteral("Label1"),
        QStringLiteral("顧客台帳（対応記録）と、予定一覧の担当者を、新担当者へ一括変更します。"),
        {20, 70, 690, 24});
    auto* current = makeLabel(this, QStringLiteral("Lbl_SName"), QStringLiteral("現在の担当者"),
                              {40, 116, 140, 24});
    Edt_Man = makeLineEdit(this, QStringLiteral("Edt_Man"), {190, 114, 260, 28}, Qt::ImhNone);
    current->setBuddy(Edt_Man);
    auto* next = makeLabel(this, QStringLiteral("Label8"), QStringLiteral("新しい担当者"),
                           {40, 160, 140, 24});
    Edt_NewMan = makeLineEdit(this, QStringLiteral("Edt_NewMan"), {190, 158, 260, 28}, Qt::ImhNone);
    next->setBuddy(Edt_NewMan);
    // The staff list is read once, when the dialog is built, and both drop-downs share it.
    const QStringList staff = context_.store->staff();
    ComboBox1 =
        makeStaffChooser(this, QStringLiteral("ComboBox1"), {460, 114, 200, 28}, staff, Edt_Man);
    ComboBox2 =
        makeStaffChooser(this, QStringLiteral("ComboBox2"), {460, 158, 200, 28}, staff, Edt_NewMan);
    Lbl_Msg1 = makeLabel(this, QStringLiteral("Lbl_Msg1"), QString(), {40, 220, 660, 24});
    Lbl_Msg2 = makeLabel(this, QStringLiteral("Lbl_Msg2"), QString(), {40, 252, 660, 24});
    // reject() is overridden to do nothing, so Esc does not close the dialog; the exit button
    // closes it with done() directly.
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(run, &QPushButton::clicked, this, &TTantoForm::SpeedB_NewClick);
}

void TTantoForm::showProgress(const QString& line1, const QString& line2) {
    Lbl_Msg1->setText(line1);
    Lbl_Msg2->setText(line2);
    // The change runs synchronously on the GUI thread and the event loop does not turn during it.
    // repaint() paints the labels at once, whereas update() would wait until the run ends.
    Lbl_Msg1->repaint();
    Lbl_Msg2->repaint();
}

void TTantoForm::SpeedB_NewClick() {
    Dialogs& dialogs = context_.services.dialogs;
    const QString from = Edt_Man->text();
    // Only the new name is cleaned. It is written back so the user sees the exact value that will
    // be stored, while the current name is used as typed.
    const QString to = cleanStaffName(Edt_NewMan->text());
    Edt_NewMan->setText(to);
    const std::optional<Refusal> refusal = checkStaffNames(from, to);
    if (refusal) {
        // refusalMessage may be empty. In that case no message is shown, but focus still moves.
        const QString message = refusalMessage(refusal);
        if (!message.isEmpty())
            dialogs.message(message);
        (refusal->reason == RefusalReason::StaffNoCurrentName ? Edt_Man : Edt_NewMan)->setFocus();
        return;
    }

    // Disabling the whole dialog blocks a second click during the run. It is enabled again before
    // the dialog closes.
    setEnabled(false);
    StaffChangeResult result;
    {
        // The busy cursor is scoped to this block, so it is restored before any message box
        // appears.
        BusyCursor busy;
        StaffChangeProgress progress;
        progress.show = [this](const QString& a, const QString& b) { showProgress(a, b); };
        // The store announces each file it wrote (the schedule as scheduleChanged), also
        // when the run stops part-way.
        result = changeStaffEverywhere(*context_.store, context_.state.DataFolder, from, to,
                                       progress);
    }
    // The dialog closes as Accepted after a failure as well; only the messages tell the two
    // outcomes apart.
    if (!result.ok()) {
        context_.reportError(staffChangeFailureMessage(result));
    } else {
        // The history and the schedule get one message each. A count of zero chooses the
        // nothing-found wording for that part.
        dialogs.message(result.historyEntries == 0
                            ? QStringLiteral("顧客台帳（対応記録）に該当する担当者は\r\n"
                                             "１件もありませんでした。")
                            : QStringLiteral("顧客台帳（対応記録）の担当者を変更しました。"));
        dialogs.message(result.scheduleLines == 0
                            ? QStringLiteral("予定一覧に該当する担当者を１件もありませんでした。")
                            : QStringLiteral("予定一覧の該当担当者を変更しました。"));
    }
    setEnabled(true);
    done(QDialog::Accepted);
}

} // namespace kivora
