#include "KoushinUnit.h"

#include "platform/InstanceLock.h"
#include "store/base/Dialogs.h"
#include "store/files/Zsubrtn.h"
#include "store/install/Install.h"
#include "store/install/VersionUp.h"
#include "widgets/FormControls.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

namespace kivora::koushin {

TMainForm::TMainForm(Dialogs& dialogs, QString appPath, const QString& setupIniPath,
                     QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), AppPath(withTrailingSlash(appPath)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("バージョンアップ"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(535, 185);
    Image1 = makeLabel(this, QStringLiteral("Image1"), {}, QRect(24, 28, 128, 128));
    Image1->setPixmap(QPixmap(QStringLiteral(":/koushin/icons/kivora.png")));
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("しばらくお待ち下さい。"),
                       QRect(176, 48, 340, 28));
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), {}, QRect(176, 100, 340, 28));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    Ini_SetUpPath = installedFolderFromRecord(setupIniPath);
    if (ready())
        Timer1->start();
    else
        dialogs_.message(QStringLiteral("セットアップフォルダが見つかりません"));
}

namespace {

const QString kCancelled = QStringLiteral("バージョンアップを中止しました。");

// What to ask of the user while holder keeps start.sys locked.
QString closeRequest(const QString& holder) {
    const QString choice = QStringLiteral("「いいえ」を押すとバージョンアップを中止します。");
    if (holder == u"Kivora")
        return QStringLiteral("Kivoraが起動しています。\r\n"
                              "Kivoraを終了してから「はい」を押して下さい。\r\n") +
               choice;
    const QString other = holder.isEmpty() ? QStringLiteral("別のプログラム")
                                           : QStringLiteral("別のプログラム（%1）").arg(holder);
    return other +
           QStringLiteral("がインストール先のstart.sysを使用しています。\r\n"
                          "そのプログラムを終了してから「はい」を押して下さい。\r\n") +
           choice;
}

} // namespace

// Holds start.sys of the installed folder, so Kivora neither runs during the copies nor
// starts before they end. Asks the user to close whatever holds it; false when the user
// declined or the file cannot be locked at all (both told to the user).
bool TMainForm::waitUntilKivoraEnds(FileLock& lock) {
    const QString path = startLockPath(Ini_SetUpPath);
    for (;;) {
        const Status locked = lock.lock(path);
        if (locked)
            return true;
        if (locked.cause() != Cause::LockHeld) {
            dialogs_.error(failureMessage(locked.failure()) + QStringLiteral("\r\n") + kCancelled);
            return false;
        }
        if (!dialogs_.confirm(closeRequest(lockHolderName(path)))) {
            dialogs_.information(kCancelled);
            return false;
        }
    }
}

// The entry's name cut in the middle to the label's width, so the text stays whole.
void TMainForm::showProgress(const QString& entry) {
    const QString suffix = QStringLiteral("をインストールしています。");
    const QFontMetrics metrics = Lbl_Msg->fontMetrics();
    const int room = Lbl_Msg->width() - metrics.horizontalAdvance(suffix);
    // A list line can be very long; measuring is only worth it for a readable length.
    const QString name = metrics.elidedText(elidedForMessage(entry, 200), Qt::ElideMiddle, room);
    Lbl_Msg->setText(name + suffix);
    Lbl_Msg->repaint();
}

void TMainForm::Timer1Timer() {
    Timer1->stop();
    const QString listPath = AppPath + QStringLiteral("Koushin.Lst");
    if (!QFileInfo(listPath).isFile()) {
        dialogs_.information(QStringLiteral(
            "バージョンアップ情報が見つかりませんでした。\r\n販売店迄ご確認下さい。"));
        close();
        return;
    }
    const Result<QStringList> entries = readVersionUpList(listPath);
    if (!entries) {
        dialogs_.error(failureMessage(entries.failure()));
        close();
        return;
    }
    FileLock lock;
    if (!waitUntilKivoraEnds(lock)) {
        close();
        return;
    }

    QList<Failure> failures;
    for (const QString& entry : *entries) {
        if (entry.isEmpty())
            continue;
        showProgress(entry);
        if (Status copied = copyVersionUpEntry(AppPath, Ini_SetUpPath, entry); !copied)
            failures.append(copied.failure());
    }
    lock.release();
    if (failures.isEmpty())
        dialogs_.message(QStringLiteral("バージョンアップが完了しました。"));
    else
        dialogs_.error(unfinishedCopiesMessage(
            QStringLiteral("次のファイルをインストールできませんでした。"), failures));
    close();
}

} // namespace kivora::koushin
