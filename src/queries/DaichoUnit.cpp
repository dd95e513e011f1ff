/*
 * Shows a small progress window that, one second after it appears, builds one customer's ledger
 * document from the customer, schedules, history entries and parts list, writes it under the
 * documents folder, and then closes. openFor turns schedule rows into ledger schedules, runs the
 * window modally and opens the written file afterwards. documentPath_ links the two: it is set
 * before writing, so openFor also checks that the file exists. Failures are shown to the user from
 * inside the window, not returned to the caller.
 */
#include "DaichoUnit.h"

#include "QueryControls.h"

#include "office/Outputs.h"
#include "platform/Folders.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"
#include "store/queries/OutputRequest.h"
#include "store/records/DataStore.h"
#include "store/records/History.h"
#include "widgets/FormControls.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace kivora {

namespace {

// Puts advice about a document held open elsewhere and about restarting ahead of the failure's own
// text.
QString saveFailureMessage(const Failure& failure) {
    return QStringLiteral("Word文書を保存時にエラーが発生しました。(DaichoUnit)\r\n"
                          "同一の文書をWordで開いていませんか？\r\n\r\n"
                          "一旦システムを終了し、再度起動して実施して下さい。\r\n"
                          "それでも同様のエラーが発生する場合、\r\n"
                          "たいへんお手数ですが、コンピュータを再起動して下さい。\r\n\r\n") +
           failureMessage(failure);
}

} // namespace

TDaichoForm::TDaichoForm(AppContext& context, UserRow customer, QVector<LedgerSchedule> schedules,
                         QVector<UserLogRow> entries, QWidget* parent)
    : QDialog(parent), context_(context), customer_(std::move(customer)),
      schedules_(std::move(schedules)),
      entries_(std::move(entries)) {
    setObjectName(QStringLiteral("DaichoForm"));
    setWindowTitle(QStringLiteral("顧客台帳作成"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(805, 176);
    Label1 = makeLabel(this, QStringLiteral("Label1"),
                       QStringLiteral("只今、顧客台帳を作成しています。"), {24, 16, 760, 28});
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("しばらくお待ち下さい......"),
                       {24, 48, 760, 28});
    Label2->setStyleSheet(QStringLiteral("color: maroon;"));
    Lbl_Name = makeLabel(this, QStringLiteral("Lbl_Name"), {}, {24, 88, 760, 24});
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), {}, {24, 124, 760, 24});
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TDaichoForm::Timer1Timer);
    // Started at creation, so the window is on screen when the work begins.
    Timer1->start();
}

void TDaichoForm::setStartDelay(int milliseconds) {
    Timer1->setInterval(milliseconds);
    // Restarts only a timer that is still running, so the new delay counts from now; once the
    // timer has fired, the change has no effect.
    if (Timer1->isActive())
        Timer1->start();
}

void TDaichoForm::Timer1Timer() {
    Timer1->stop();
    buildDocument();
    // Closes whether the build succeeded or not; any error or success message has already been
    // shown from within buildDocument.
    close();
}

void TDaichoForm::progress(const QString& text) {
    showProgress(Lbl_Msg, text);
}

void TDaichoForm::buildDocument() {
    MainState& state = context_.state;
    // An empty configured folder falls back to the user's documents folder.
    const QString folder =
        state.DocumentsFolder.isEmpty() ? documentsFolder() : state.DocumentsFolder;
    // The path is built from folder, customer name and current time and kept before writing, so
    // documentPath is set even when writing fails.
    documentPath_ =
        ledgerDocumentPath(folder, customer_.UserName, context_.services.clock.now());
    Lbl_Name->setText(documentPath_);
    BusyCursor busy;
    progress(QStringLiteral("Word 顧客台帳を作成中です。"));

    // A new account may have no documents folder yet.
    if (Status made = ensureFolder(folder); !made) {
        // The busy cursor is released before reporting, so the message box shows a normal pointer.
        busy.release();
        context_.report(made.failure());
        return;
    }
    LedgerSource source;
    source.customer = customer_;
    source.schedules = schedules_;
    source.entries = entries_;
    source.dataFolder = state.DataFolder;
    source.parts = context_.store->parts();
    source.sekoWord = state.settings.SekoWord;
    source.zairyoWord = state.settings.ZairyoWord;
    const LedgerDocument document = buildLedgerDocument(source);

    // The header, its rule and the footer's page number are set up with the document.
    progress(QStringLiteral("Ｗｏｒｄのヘッダーとフッターを設定しています。"));
    // These messages only show the steps in turn; no work happens between them.
    progress(QStringLiteral("Ｗｏｒｄのヘッダーに輪郭線を設定しています。"));
    progress(QStringLiteral("Ｗｏｒｄのフッターにページ番号を設定しています。"));
    progress(QStringLiteral("Word文書を保存しています。"));
    const Status written = writeLedgerDocument(document, documentPath_);
    progress(QStringLiteral("Word文書を閉じています。"));
    progress({});
    busy.release();
    if (!written) {
        context_.reportError(saveFailureMessage(written.failure()));
        return;
    }
    context_.services.dialogs.message(QStringLiteral("顧客台帳が作成できました。\r\n") +
                                      documentPath_);
}

void TDaichoForm::openFor(AppContext& context, const UserRow& customer,
                          const QVector<UserLogRow>& history, const QVector<YoteiRow>& schedules,
                          QWidget* parent) {
    QVector<LedgerSchedule> scheduleRows;
    scheduleRows.reserve(schedules.size());
    for (const YoteiRow& schedule : schedules)
        scheduleRows.append({schedule.NextDate, schedule.NextTitle});
    // history goes in unchanged as the entries; only the schedules need converting to date and
    // title.
    TDaichoForm form(context, customer, std::move(scheduleRows), history, parent);
    form.exec();
    const QString& path = form.documentPath();
    // A path alone does not prove the document was written, so the file must also exist before it
    // is opened.
    if (!path.isEmpty() && QFileInfo::exists(path))
        context.services.launcher.openDocument(path);
}

} // namespace kivora
