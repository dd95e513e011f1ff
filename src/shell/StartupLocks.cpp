/*
 * Takes the two locks in a fixed order, the session lock first and start.sys second, and reports
 * which one another copy already held. The matching message box is shown before returning, so the
 * caller only has to stop.
 */
#include "StartupLocks.h"

#include "store/base/Dialogs.h"

namespace kivora {

QString runningElsewhereMessage() {
    // The separator between the first sentence and the advice is a row of 69 hyphen characters.
    return QStringLiteral("現在、施工管理システムは別のユーザーによって使用中です。\r\n") +
           QString(69, u'-') +
           QStringLiteral("\r\nユーザーの切替機能にて、バックグラウンドで動作している別のユーザーを"
                          "終了して頂くか"
                          "\r\n或いは、バックグラウンドで動作している別のユーザーで使用して下さい");
}

StartLockOutcome acquireInstanceLocks(InstanceLocks& locks, const QString& sessionLockFile,
                                      const QString& startLockFile, Dialogs& dialogs) {
    if (!locks.session.tryLock(sessionLockFile)) {
        dialogs.warning(QStringLiteral("既に起動しています。"));
        return StartLockOutcome::RunningInThisSession;
    }
    // start.sys is shared by every user of the program folder.
    if (!locks.start.tryLock(startLockFile, FileLock::Access::AllUsers)) {
        // Only reached once the session lock has been taken, so this box means a copy in a
        // different session holds start.sys.
        dialogs.errorWithCaption(QStringLiteral("Hoxa"), runningElsewhereMessage());
        return StartLockOutcome::RunningElsewhere;
    }
    return StartLockOutcome::Acquired;
}

} // namespace kivora
