#include "store/care/Restore.h"

#include "store/base/Clock.h"
#include "store/care/Backup.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

namespace {

QString canonical(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

void progress(const RestoreOptions& options, const QString& text) {
    if (options.progress)
        options.progress(text);
}

// Empties the data folder and copies the safety copy back into it.
bool putBackFromSafetyCopy(const QString& safetyFolder, const QString& dataFolder) {
    (void)removeFolderFilesNotIn(dataFolder, safetyFolder);
    return copyFolderFiles(safetyFolder, dataFolder).ok();
}

} // namespace

RestoreRefusal checkRestoreSource(const QString& source, const QString& dataFolder) {
    if (source.isEmpty())
        return RestoreRefusal::NoFolder;
    const QString sourcePath = canonical(source);
    const QString dataPath = canonical(dataFolder);
    if (!sourcePath.isEmpty() && !dataPath.isEmpty() &&
        (sourcePath == dataPath || sourcePath.startsWith(withTrailingSlash(dataPath))))
        return RestoreRefusal::DataFolder;
    if (findFileIgnoringCase(source, QStringLiteral("User.Tbl")).isEmpty())
        return RestoreRefusal::NoCustomerTable;
    return RestoreRefusal::None;
}

QString restoreRefusalMessage(RestoreRefusal refusal) {
    switch (refusal) {
    case RestoreRefusal::None:
        return {};
    case RestoreRefusal::NoFolder:
        return QStringLiteral("リストアーするフォルダを指定して下さい。");
    case RestoreRefusal::DataFolder:
        return QStringLiteral("指定したフォルダからリストアはできません。");
    case RestoreRefusal::NoCustomerTable:
        return QStringLiteral("指定されたフォルダにUser.Tblが見つかりません。\r\n"
                              "このフォルダからリストアーはできません。");
    }
    return {};
}

Result<QString> createRestoreSafetyFolder(const QString& bkupFolder, const QDateTime& moment) {
    const QString base =
        joinPath(bkupFolder, QStringLiteral("Bkupリストア直前") +
                                 moment.toString(QStringLiteral("yyyyMMddHHmmss")));
    QDir().mkpath(bkupFolder);
    for (int n = 1; n < 1000; ++n) {
        const QString folder = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        if (QFileInfo::exists(folder))
            continue;
        // mkdir fails when the folder appeared meanwhile, so two restores never share one.
        if (QDir().mkdir(folder))
            return withTrailingSlash(folder);
        if (!QFileInfo::exists(folder))
            return fail(Cause::FolderNotCreatable, folder);
    }
    return fail(Cause::FolderNotCreatable, base);
}

RestoreOutcome runRestore(MainState& state, Clock& clock, const RestoreOptions& options) {
    RestoreOutcome outcome;
    const auto failAt = [&outcome](RestoreStep step, const Failure& failure) {
        outcome.failedStep = step;
        outcome.failure = failure;
        return outcome;
    };

    progress(options, QStringLiteral("データベースを退避中です。"));
    Result<QString> safety = createRestoreSafetyFolder(state.BkupFolder, clock.now());
    if (!safety)
        return failAt(RestoreStep::SafetyCopy, safety.failure());
    outcome.safetyFolder = safety.value();
    if (Status saved = copyFolderFiles(state.DataFolder, outcome.safetyFolder); !saved)
        return failAt(RestoreStep::SafetyCopy, saved.failure());
    if (options.safetySaved)
        options.safetySaved(outcome.safetyFolder);

    if (options.clearDataFolder) {
        progress(options, QStringLiteral("フォルダの配下を削除しています"));
        if (Status cleared = removeFolderFilesNotIn(state.DataFolder, options.source); !cleared) {
            outcome.putBack = putBackFromSafetyCopy(outcome.safetyFolder, state.DataFolder);
            return failAt(RestoreStep::Clearing, cleared.failure());
        }
    }

    progress(options, QStringLiteral("復元リストアーを行っています"));
    if (Status copied = copyFolderFiles(options.source, state.DataFolder); !copied) {
        outcome.putBack = putBackFromSafetyCopy(outcome.safetyFolder, state.DataFolder);
        return failAt(RestoreStep::CopyingBack, copied.failure());
    }

    const QDateTime now = clock.now();
    // The data are back; a log that cannot be written does not undo that.
    if (Status logged =
            prependBackupLogLine(state.BkupFolder, restoreLine(now, options.source), now);
        !logged)
        outcome.logFailure = logged.failure();
    state.RestoredFlag = 1;
    return outcome;
}

QString restoreFailureMessage(const RestoreOutcome& outcome, const QString& source,
                              const QString& dataFolder) {
    QString message;
    switch (outcome.failedStep) {
    case RestoreStep::None:
        return {};
    case RestoreStep::SafetyCopy:
        message = QStringLiteral("リストアー直前のバックアップ中にエラーが発生しました");
        break;
    case RestoreStep::Clearing:
        message =
            QStringLiteral("リストアー直前のDataフォルダ配下のファイル削除でエラーが発生しました");
        break;
    case RestoreStep::CopyingBack:
        message = QStringLiteral("リストアー中にエラーが発生しました") +
                  QDir::toNativeSeparators(withTrailingSlash(source)) + QStringLiteral(" ⇒") +
                  QDir::toNativeSeparators(dataFolder);
        break;
    }
    if (outcome.failure)
        message += QStringLiteral("\r\n") + failureMessage(*outcome.failure);
    if (outcome.failedStep == RestoreStep::SafetyCopy)
        return message + QStringLiteral("\r\nデータベースは変更していません。");
    if (outcome.putBack)
        return message + QStringLiteral("\r\nデータベースはリストアー前の状態に戻しました。");
    return message +
           QStringLiteral("\r\nデータベースを元に戻すこともできませんでした。"
                          "リストアー前のデータは次のフォルダに保存されています。\r\n") +
           folderForDisplay(outcome.safetyFolder);
}

} // namespace kivora
