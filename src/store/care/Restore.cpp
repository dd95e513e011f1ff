/*
 * Restores the data folder from a chosen backup folder while keeping a way back. runRestore first
 * copies the data folder into a safety folder, which is built under a hidden name and renamed once
 * complete. It then writes a mark naming that folder and the source, optionally clears the data
 * folder, and copies the source in under the names dataFileName gives. A failure after the mark
 * puts the data folder back from the safety copy, and the mark is removed only once the data
 * folder is whole again. At start-up, finishInterruptedRestore uses a leftover mark to do that
 * put-back, and restoreFailureMessage turns an outcome into the user's text.
 */
#include "store/care/Restore.h"

#include "store/base/Clock.h"
#include "store/care/Backup.h"
#include "store/files/FileCopy.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace kivora {

namespace {

// QFileInfo gives an empty canonical path for a path that does not exist, which checkRestoreSource
// treats as "cannot compare".
QString canonical(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

void progress(const RestoreOptions& options, const QString& text) {
    if (options.progress)
        options.progress(text);
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Errors are ignored; it only discards partial copies, and a leftover is removed again on the next
// attempt.
void removeTree(const QString& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(folder), ignored);
}

// "<prefix><middle><suffix>" when name is that without regard to case, prefix and suffix
// then spelt as given; empty otherwise.
QString respelt(const QString& name, const QString& prefix, const QString& suffix) {
    // At least one middle character is required: respelt("USER_12.DAT", "User_", ".Dat") gives
    // "User_12.Dat", while "User_.Dat" (9 = 5 + 4 characters) gives empty.
    if (name.size() <= prefix.size() + suffix.size() ||
        !name.startsWith(prefix, Qt::CaseInsensitive) ||
        !name.endsWith(suffix, Qt::CaseInsensitive))
        return {};
    return prefix + name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()) + suffix;
}

// Restore names of the plain files of a source folder: a file whose name differs only in
// case from one the source also holds under the exact name is left out (empty).
QHash<QString, QString> restoreNames(const QString& source) {
    // For example, a source holding both "User.Tbl" and "USER.TBL" maps "USER.TBL" to empty,
    // because its target "User.Tbl" differs from it and is present, so only the exact spelling is
    // restored.
    const QSet<QString> present = copiedFileNames(source);
    QHash<QString, QString> names;
    for (const QString& name : present) {
        const QString target = dataFileName(name);
        names.insert(name, target != name && present.contains(target) ? QString() : target);
    }
    return names;
}

// The restore targets, used as the keep-list for clearing, so files the copy will bring in are not
// deleted first.
QSet<QString> restoredNames(const QHash<QString, QString>& names) {
    QSet<QString> kept;
    for (const QString& target : names)
        if (!target.isEmpty())
            kept.insert(target);
    return kept;
}

// Empties the data folder of what the safety copy does not hold and copies the safety copy
// back into it.
Status putBackFromSafetyCopy(const QString& safetyFolder, const QString& dataFolder) {
    // Removing first, then copying, also drops files that a half-done restore added and that the
    // safety copy never held.
    if (Status cleared = removeFolderFilesNotIn(dataFolder, copiedFileNames(safetyFolder));
        !cleared)
        return cleared;
    return copyFolderFiles(safetyFolder, dataFolder);
}

QString markerPath(const QString& bkupFolder) {
    return joinPath(bkupFolder, QStringLiteral("リストアー実行中.txt"));
}

// The mark holds two lines, the safety folder then the source; finishInterruptedRestore uses only
// the first.
Status markRestoreInProgress(const QString& bkupFolder, const QString& safetyFolder,
                             const QString& source) {
    // UTF-8 with a mark: a folder name may hold any character.
    const QString text = safetyFolder + QStringLiteral("\r\n") + source + QStringLiteral("\r\n");
    return saveBytes(markerPath(bkupFolder), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

// Neither the removal nor the folder sync is checked; a mark left behind would only make the next
// start put the safety copy back.
void clearRestoreMark(const QString& bkupFolder) {
    QFile::remove(markerPath(bkupFolder));
    (void)syncFolderEntries(bkupFolder);
}

} // namespace

// Tables match by whole name in any case, for example "user.tbl" gives "User.Tbl". Memo and
// attachment names need a code before the middle part (at > 0): "ab_MEMO_k1.DAT" gives
// "ab_Memo_k1.dat".
QString dataFileName(const QString& name) {
    static const QStringList tables{QStringLiteral("User.Tbl"),     QStringLiteral("Sekou.Tbl"),
                                    QStringLiteral("Zairyo.Tbl"),   QStringLiteral("Man.Tbl"),
                                    QStringLiteral("Syubetsu.Tbl"), QStringLiteral("Kivo.dat"),
                                    QStringLiteral("Error.log")};
    for (const QString& table : tables)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return table;
    // For example "USER_0012.DAT" becomes "User_0012.Dat".
    if (QString history = respelt(name, QStringLiteral("User_"), QStringLiteral(".Dat"));
        !history.isEmpty())
        return history;
    // <code>_Memo_<key><n>.dat and <code>_Tenpu_<key>.dat
    for (const QString& middle : {QStringLiteral("_Memo_"), QStringLiteral("_Tenpu_")}) {
        const qsizetype at = name.indexOf(middle, 0, Qt::CaseInsensitive);
        if (at > 0 && name.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
            return name.left(at) + middle + name.mid(at + middle.size()).chopped(4) +
                   QStringLiteral(".dat");
    }
    return name;
}

std::optional<Refusal> checkRestoreSource(const QString& source, const QString& dataFolder) {
    if (source.isEmpty())
        return Refusal{RefusalReason::RestoreNoFolder};
    // Canonical paths make different spellings and links of the same folder compare equal. The
    // trailing slash keeps "Data2" from counting as inside "Data".
    const QString sourcePath = canonical(source);
    const QString dataPath = canonical(dataFolder);
    if (!sourcePath.isEmpty() && !dataPath.isEmpty() &&
        (sourcePath == dataPath || sourcePath.startsWith(withTrailingSlash(dataPath))))
        return Refusal{RefusalReason::RestoreDataFolder};
    if (findFileIgnoringCase(source, QStringLiteral("User.Tbl")).isEmpty())
        return Refusal{RefusalReason::RestoreNoCustomerTable};
    return std::nullopt;
}

QString restoreSafetyFolderBase(const QString& bkupFolder, const QDateTime& moment) {
    return joinPath(bkupFolder, QStringLiteral("Bkupリストア直前") +
                                    moment.toString(QStringLiteral("yyyyMMddHHmmss")));
}

Result<QString> makeRestoreSafetyCopy(const QString& bkupFolder, const QString& dataFolder,
                                      const QDateTime& moment, QStringList* skipped) {
    const QString base = restoreSafetyFolderBase(bkupFolder, moment);
    // The result is unchecked; if the backup folder cannot be made, the mkdir below fails and is
    // reported.
    QDir().mkpath(bkupFolder);
    // The copy is made under a hidden name and takes its real name only when complete, so
    // a folder under the real name is never cut short by a kill.
    const QString partial = joinPath(bkupFolder, QStringLiteral(".") + QFileInfo(base).fileName() +
                                                     QStringLiteral(".partial"));
    // A hidden folder left by an earlier run that was killed is removed first, so mkdir can
    // succeed.
    removeTree(partial);
    if (!QDir().mkdir(partial))
        return fail(Cause::FolderNotCreatable, partial);
    if (Status copied = copyFolderFiles(dataFolder, partial, skipped); !copied) {
        removeTree(partial);
        return copied.failure();
    }
    // Tries base, then base_2 up to base_999. The symlink test also skips a dangling link, which
    // QFileInfo::exists does not count as existing.
    for (int n = 1; n < 1000; ++n) {
        const QString folder = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            continue;
        std::error_code error;
        std::filesystem::rename(fsPath(partial), fsPath(folder), error);
        if (error) {
            removeTree(partial);
            return fail(Cause::FolderNotCreatable, folder, QString::fromLocal8Bit(error.message()));
        }
        // A failed sync is reported as a failure even though the folder already carries its real
        // name.
        if (Status synced = syncFolderEntries(bkupFolder); !synced)
            return synced.failure();
        return withTrailingSlash(folder);
    }
    removeTree(partial);
    return fail(Cause::FolderNotCreatable, base);
}

RestoreOutcome runRestore(MainState& state, Clock& clock, const RestoreOptions& options) {
    RestoreOutcome outcome;
    // Returns a copy of outcome with the step and failure set, so each early return carries what
    // was gathered so far.
    const auto failAt = [&outcome](RestoreStep step, const Failure& failure) {
        outcome.failedStep = step;
        outcome.failure = failure;
        return outcome;
    };
    // A failed put-back leaves the mark, so the next start tries again from the same safety
    // folder.
    const auto putBack = [&] {
        outcome.putBack = putBackFromSafetyCopy(outcome.safetyFolder, state.DataFolder).ok();
        if (outcome.putBack)
            clearRestoreMark(state.BkupFolder);
    };

    progress(options, QStringLiteral("データベースを退避中です。"));
    Result<QString> safety =
        makeRestoreSafetyCopy(state.BkupFolder, state.DataFolder, clock.now(), &outcome.skipped);
    if (!safety)
        return failAt(RestoreStep::SafetyCopy, safety.failure());
    // A failed mark is reported as the SafetyCopy step, whose message says the database is
    // unchanged; that holds because nothing in the data folder has been touched yet.
    outcome.safetyFolder = safety.value();
    // From here on the data folder changes; until the restore is over, the next start
    // finds this mark and puts the data back from the safety copy.
    if (Status marked =
            markRestoreInProgress(state.BkupFolder, outcome.safetyFolder, options.source);
        !marked)
        return failAt(RestoreStep::SafetyCopy, marked.failure());
    if (options.safetySaved)
        options.safetySaved(outcome.safetyFolder);

    // Computed once, before clearing, so the keep-list and the copy's renaming agree on the same
    // set of names.
    const QHash<QString, QString> names = restoreNames(options.source);
    if (options.clearDataFolder) {
        progress(options, QStringLiteral("フォルダの配下を削除しています"));
        if (Status cleared = removeFolderFilesNotIn(state.DataFolder, restoredNames(names));
            !cleared) {
            putBack();
            return failAt(RestoreStep::Clearing, cleared.failure());
        }
    }

    // In the copy below, each source name is renamed through names, and a name missing from the
    // hash gives an empty string.
    progress(options, QStringLiteral("復元リストアーを行っています"));
    QStringList skippedInSource;
    if (Status copied =
            copyFolderFiles(options.source, state.DataFolder, &skippedInSource,
                            [&names](const QString& name) { return names.value(name); });
        !copied) {
        putBack();
        return failAt(RestoreStep::CopyingBack, copied.failure());
    }
    // The mark goes as soon as the copy is complete; the log and the flag that follow do not need
    // the way back.
    clearRestoreMark(state.BkupFolder);
    outcome.skippedInSource = skippedInSource;

    const QDateTime now = clock.now();
    // The data are back; a log that cannot be written does not undo that.
    if (Status logged =
            prependBackupLogLine(state.BkupFolder, restoreLine(now, options.source), now);
        !logged)
        outcome.logFailure = logged.failure();
    // Set only on success; every failure returns before this line.
    state.RestoredFlag = 1;
    return outcome;
}

std::optional<QString> finishInterruptedRestore(const MainState& state) {
    const QString marker = markerPath(state.BkupFolder);
    if (!QFileInfo::exists(marker))
        return std::nullopt;
    const QString heading = QStringLiteral("前回のリストアーは途中で中断されました。");
    // A mark that cannot be read is kept: it still names the copy to put back.
    const Result<QStringList> lines = readTableLines(marker);
    // The mark is not removed here, so the next start tries again.
    if (!lines)
        return heading + QStringLiteral("\r\n") + failureMessage(lines.failure());
    const QString safetyFolder = lines->value(0);
    // With no safety folder there is nothing to put back, so the mark is removed rather than
    // reported at every start.
    if (safetyFolder.isEmpty() || !QFileInfo(safetyFolder).isDir()) {
        clearRestoreMark(state.BkupFolder);
        return heading +
               QStringLiteral("\r\nリストアー前のデータを保存したフォルダが見つからないため、"
                              "データベースを元に戻せませんでした。\r\n"
                              "バックアップフォルダからリストアーし直して下さい。");
    }
    // On failure the mark stays, and the message names the folder that still holds the data from
    // before the restore.
    if (Status putBack = putBackFromSafetyCopy(safetyFolder, state.DataFolder); !putBack)
        return heading +
               QStringLiteral("\r\nデータベースを元に戻すことができませんでした。"
                              "リストアー前のデータは次のフォルダに保存されています。\r\n") +
               folderForDisplay(safetyFolder) + QStringLiteral("\r\n") +
               failureMessage(putBack.failure());
    clearRestoreMark(state.BkupFolder);
    return heading + QStringLiteral("\r\nデータベースをリストアー前の状態に戻しました。\r\n") +
           folderForDisplay(safetyFolder);
}

QString restoreFailureMessage(const RestoreOutcome& outcome, const QString& source,
                              const QString& dataFolder) {
    QString message;
    // The message starts with the step that failed; CopyingBack also names the source and the data
    // folder in native separators.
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
    // A SafetyCopy failure comes before any change to the data folder, so putBack is not
    // consulted.
    if (outcome.failedStep == RestoreStep::SafetyCopy)
        return message + QStringLiteral("\r\nデータベースは変更していません。");
    // Otherwise the outcome of putBack decides the ending: either the data were put back, or the
    // user is told where the safety copy is.
    if (outcome.putBack)
        return message + QStringLiteral("\r\nデータベースはリストアー前の状態に戻しました。");
    return message +
           QStringLiteral("\r\nデータベースを元に戻すこともできませんでした。"
                          "リストアー前のデータは次のフォルダに保存されています。\r\n") +
           folderForDisplay(outcome.safetyFolder);
}

} // namespace kivora
