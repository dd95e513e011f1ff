/*
 * Builds the user's Japanese failure message: a headline chosen by the cause, then the path, then
 * advice for some causes, then the system's detail in parentheses, each on its own CR LF line and
 * each left out when empty. Paths and details are shortened by elidedForMessage, which keeps the
 * beginning and the end of the text and never splits a surrogate pair.
 */
#include "store/base/Result.h"

#include <QDir>

namespace kivora {

namespace {

QString headline(Cause cause) {
    // Each Cause has a case here; the empty return after the switch is reached only for a value
    // outside the enumeration.
    switch (cause) {
    case Cause::ReadFailed:
        return QStringLiteral("ファイルを読み込めませんでした。");
    case Cause::NotFound:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case Cause::UndecodableText:
        return QStringLiteral("ファイルに読み取れない文字が含まれています。");
    case Cause::WriteFailed:
        return QStringLiteral("ファイルを保存できませんでした。");
    case Cause::FolderRefusesNewFiles:
        return QStringLiteral("ファイルを保存できませんでした。"
                              "フォルダに新しいファイルを作成できません。");
    case Cause::SafetyCopyFailed:
        return QStringLiteral("ファイルを保存できませんでした。"
                              "バックアップ用の控えを作成できませんでした。");
    case Cause::FolderNotCreatable:
        return QStringLiteral("フォルダを作成できません。");
    case Cause::CopyFailed:
        return QStringLiteral("ファイルをコピーできませんでした。");
    case Cause::RemoveFailed:
        return QStringLiteral("ファイルを削除できませんでした。");
    case Cause::NotRemovedWithoutSafetyCopy:
        return QStringLiteral(
            "バックアップ用の控えを作成できないため、ファイルを削除しませんでした。");
    case Cause::InvalidName:
        return QStringLiteral("ファイル名に使えない文字が含まれています。");
    case Cause::Unencodable:
        return QStringLiteral("保存できない文字が含まれています。");
    case Cause::Cancelled:
        return QStringLiteral("処理を中止しました。");
    case Cause::OutsideFolder:
        return QStringLiteral("インストール先フォルダの外を指すため、コピーしません。");
    case Cause::ProgramRunning:
        return QStringLiteral("Kivoraが起動しているため、ファイルを置き換えられません。");
    case Cause::UnknownEncoding:
        return QStringLiteral("ファイルの文字コードを判別できないため、読み込みませんでした。");
    case Cause::UnsafeOverwrite:
        return QStringLiteral("ファイルを保存できませんでした。"
                              "元のファイルに読み取れない文字があり、"
                              "その控えを残さずに上書きすることはできません。");
    case Cause::InvalidDate:
        return QStringLiteral("日付が正しくありません。");
    case Cause::UserFileRefused:
        return QStringLiteral("顧客台帳などのデータや設定のファイルは、"
                              "バージョンアップでは置き換えません。");
    case Cause::LockHeld:
        return QStringLiteral("ファイルは別のプログラムが使用中です。");
    case Cause::LockFailed:
        return QStringLiteral("起動中かどうかを確かめるファイルを開けませんでした。");
    case Cause::NotText:
        return QStringLiteral("テキスト形式（CSV・タブ区切り）のファイルではないため、"
                              "読み込みませんでした。");
    case Cause::TooLarge:
        return QStringLiteral("ファイルが大きすぎるため、読み込みませんでした。");
    case Cause::MalformedText:
        return QStringLiteral("ファイルの形式が正しくないため、読み込みませんでした。");
    case Cause::CodeTaken:
        return QStringLiteral("追加する顧客コードが、その間に登録されました。"
                              "何も保存していません。もう一度確認してください。");
    }
    return {};
}

QString advice(const Failure& failure) {
    // Only the causes listed here get advice; for any other cause this is empty and failureMessage
    // adds no line.
    switch (failure.cause) {
    case Cause::WriteFailed:
    case Cause::FolderRefusesNewFiles:
    case Cause::SafetyCopyFailed:
        // The second sentence, saying the original file is still there, is added only when
        // originalKept is true.
        return QStringLiteral("ディスクの空き容量とフォルダへの書き込み権限を確認してください。") +
               (failure.originalKept ? QStringLiteral("元のファイルはそのまま残っています。")
                                     : QString());
    case Cause::ReadFailed:
        return QStringLiteral("ファイルの読み取り権限を確認してください。");
    case Cause::UndecodableText:
        return QStringLiteral("読み取れない部分は置き換えて表示しています。"
                              "このファイルを保存するときは、先に元のファイルを控えとして"
                              "BkupSystemフォルダに残します。");
    case Cause::UnknownEncoding:
        return QStringLiteral(
            "ファイルはそのまま残っています。シフトJISかUTF-8で保存し直してください。");
    case Cause::UnsafeOverwrite:
        return QStringLiteral("元のファイルはそのまま残っています。");
    case Cause::FolderNotCreatable:
        return QStringLiteral("フォルダの場所と書き込み権限を確認してください。");
    case Cause::Unencodable:
        return QStringLiteral(
            "表の文字は Shift_JIS で保存されます。次の文字を別の文字に置き換えてください。");
    case Cause::InvalidDate:
        return QStringLiteral("日付は 2024/05/01 のように、年/月/日 で入力して下さい。");
    case Cause::UserFileRefused:
        return QStringLiteral(
            "バージョンアップで置き換えるのは、プログラム、説明書と郵便番号データです。");
    case Cause::NotText:
        return QStringLiteral("表計算ソフトで「CSV（コンマ区切り）」または"
                              "「テキスト（タブ区切り）」の形式で保存し直してください。");
    case Cause::TooLarge:
        return QStringLiteral("ファイルを分けてから取り込んでください。");
    default:
        return {};
    }
}

} // namespace

QString elidedForMessage(const QString& text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    // Example: limit 160 and a 200-character text give headEnd 79 and tailStart 200 - (159 - 79) =
    // 120, so 79 characters, the ellipsis and 80 characters make exactly 160.
    qsizetype headEnd = (limit - 1) / 2;
    qsizetype tailStart = text.size() - (limit - 1 - headEnd);
    // Never split a character outside the basic plane.
    if (headEnd > 0 && text[headEnd - 1].isHighSurrogate())
        --headEnd;
    // Skipping an orphaned low surrogate likewise shortens the result by one, so it never exceeds
    // limit.
    if (tailStart < text.size() && text[tailStart].isLowSurrogate())
        ++tailStart;
    return text.left(headEnd) + u'…' + text.mid(tailStart);
}

QString failureMessage(const Failure& failure) {
    QString message = headline(failure.cause);
    // The path is shown with the platform's separators and cut at the default 160 characters,
    // while the detail below is cut at 300.
    if (!failure.path.isEmpty())
        message +=
            QStringLiteral("\r\n") + elidedForMessage(QDir::toNativeSeparators(failure.path));
    const QString more = advice(failure);
    if (!more.isEmpty())
        message += QStringLiteral("\r\n") + more;
    if (!failure.detail.isEmpty())
        message += QStringLiteral("\r\n(") + elidedForMessage(failure.detail, 300) + u')';
    return message;
}

} // namespace kivora
