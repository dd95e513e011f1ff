/*
 * Turns a refusal into the user's Japanese message, all in one switch on the reason. Where a
 * message names something, the refusal's subject (a word, a code, a character) or holder (the
 * customer or record that owns a code or number) is spliced into the fixed text. The seven import
 * reasons share short captions from importCaption and append the row's fault after a full-width
 * colon. An Unstorable refusal reuses failureMessage, so its text lists the characters its failure
 * names.
 */
#include "store/base/Refusal.h"

namespace kivora {

namespace {

// The caption of an imported row's refusal; followed by what in the row is wrong.
QString importCaption(RefusalReason reason) {
    // Non-import reasons fall to the default and give an empty caption; refusalMessage calls this
    // only for the seven import reasons.
    switch (reason) {
    case RefusalReason::ImportFieldsMissing:
        return QStringLiteral("顧客名・フリガナ・住所のいずれかが空");
    case RefusalReason::ImportUnstorable:
        return QStringLiteral("保存できない文字を含む");
    case RefusalReason::ImportBadZip:
        return QStringLiteral("郵便番号が正しくない");
    case RefusalReason::ImportPhoneTooLong:
        return QStringLiteral("電話番号が15文字を超える");
    case RefusalReason::ImportBadCode:
        return QStringLiteral("顧客コードに使えない文字を含む");
    case RefusalReason::ImportCodeInUse:
        return QStringLiteral("顧客コードが登録済み");
    case RefusalReason::ImportCodeRepeated:
        return QStringLiteral("顧客コードがファイル内で重複");
    default:
        return {};
    }
}

} // namespace

QString refusalMessage(const Refusal& refusal) {
    const QString& subject = refusal.subject;
    switch (refusal.reason) {
    case RefusalReason::Unstorable: {
        // Without a failure, the message of an Unencodable failure with no path is used; a subject
        // such as 顧客名 then gives 顧客名に followed by that message.
        const QString what = failureMessage(refusal.failure.value_or(fail(Cause::Unencodable, {})));
        return subject.isEmpty() ? what : subject + QStringLiteral("に") + what;
    }
    case RefusalReason::NoSekoWord:
        return QStringLiteral("施工名称を設定して下さい。");
    case RefusalReason::NoZairyoWord:
        return QStringLiteral("材料名称を設定して下さい。");
    case RefusalReason::NoRegion:
        return QStringLiteral("地域を選択して下さい。");
    case RefusalReason::PasswordRule:
        return QStringLiteral("パスワードは、半角英数字・記号で6桁から8桁以内で設定して下さい");
    case RefusalReason::PasswordChooseOne:
        return QStringLiteral("パスワードの変更か削除、どちらか一方を選択して下さい");
    case RefusalReason::PasswordWrongCurrent:
        return QStringLiteral("現在のパスワードが違います。");
    case RefusalReason::PasswordSameAsCurrent:
        return QStringLiteral("新しいパスワードが現在のパスワードと同一です");
    case RefusalReason::RestoreNoFolder:
        return QStringLiteral("リストアーするフォルダを指定して下さい。");
    case RefusalReason::RestoreDataFolder:
        return QStringLiteral("指定したフォルダからリストアはできません。");
    case RefusalReason::RestoreNoCustomerTable:
        return QStringLiteral("指定されたフォルダにUser.Tblが見つかりません。\r\n"
                              "このフォルダからリストアーはできません。");
    case RefusalReason::StaffNoCurrentName:
        return QStringLiteral("現在の担当者を指定して下さい");
    case RefusalReason::StaffNoNewName:
        return {};
    case RefusalReason::StaffSameNames:
        return QStringLiteral("同じ担当者が指定されています?");
    case RefusalReason::CodeEmpty:
        return QStringLiteral("顧客コードが空のため、対応記録を開けません。");
    case RefusalReason::CodeNotFileNamePart:
        // subject is the customer code, quoted between 「 and 」.
        return QStringLiteral("顧客コード「") + subject +
               QStringLiteral("」には、ファイル名に使えない文字（/ \\ ..）が含まれているため、"
                              "対応記録を開けません。\r\n顧客コードを確認して下さい。");
    case RefusalReason::CodeControlCharacter:
        return QStringLiteral("顧客コードに制御文字は使えません。");
    case RefusalReason::CodeForbiddenCharacter:
        return QStringLiteral("顧客コードに「") + subject +
               QStringLiteral("」は使えません。\r\n顧客コードはファイル名の一部になるため、\r\n"
                              "/ \\ : * ? \" < > | は使えません。");
    case RefusalReason::CodeDoubleDot:
        return QStringLiteral("顧客コードに「..」は使えません。");
    case RefusalReason::CodeEdgeBlank:
        return QStringLiteral("顧客コードの先頭と末尾に空白は使えません。");
    case RefusalReason::CodeTooLong:
        return QStringLiteral("顧客コードが長すぎます。");
    case RefusalReason::ZipNotEightCharacters:
        return QStringLiteral("郵便番号は、8桁で入力して下さい。");
    case RefusalReason::CustomerFieldsRequired:
        return QStringLiteral("顧客名、フリガナ、〒・住所は必須入力となります。");
    case RefusalReason::NewCustomerFieldsRequired:
        return QStringLiteral("顧客コード、顧客名、フリガナ、〒・住所は必須入力となります。");
    case RefusalReason::CodeTaken:
        // holder names the customer that already has the code.
        return QStringLiteral("指定の顧客コード号は既に\r\n") + refusal.holder +
               QStringLiteral("さん用で登録されています。");
    case RefusalReason::NextDateNotAfterEntry:
        return QStringLiteral("次回予定日を確認して下さい。");
    case RefusalReason::NoWorkNumber:
        // subject is the user's word for works or parts, so a word W yields W番号を入力して下さい。
        return subject + QStringLiteral("番号を入力して下さい。");
    case RefusalReason::NoStaffName:
        return QStringLiteral("担当者名を入力して下さい。");
    case RefusalReason::NoKind:
        return QStringLiteral("種別を入力して下さい。");
    case RefusalReason::UnknownWorkNumber:
    case RefusalReason::UnknownPartNumber:
        return subject + QStringLiteral("番号を正しく入力して下さい。");
    case RefusalReason::MasterNumberAndNameRequired:
        // The word appears twice: once before 番号 and once before 名.
        return subject + QStringLiteral("番号と") + subject + QStringLiteral("名は必須項目です。");
    case RefusalReason::MasterNameRequired:
        return subject + QStringLiteral("名は必須項目です。");
    case RefusalReason::MasterNumberTaken:
        return QStringLiteral("指定の") + subject + QStringLiteral("番号は既に\r\n") +
               refusal.holder + QStringLiteral("で登録されています。");
    case RefusalReason::ImportFieldsMissing:
    case RefusalReason::ImportUnstorable:
    case RefusalReason::ImportBadZip:
    case RefusalReason::ImportPhoneTooLong:
    case RefusalReason::ImportBadCode:
    case RefusalReason::ImportCodeInUse:
    case RefusalReason::ImportCodeRepeated:
        // With a subject X the text is the caption, a full-width colon and X; without one it is
        // the caption alone, as shown in the counts.
        return subject.isEmpty() ? importCaption(refusal.reason)
                                 : importCaption(refusal.reason) + QStringLiteral("：") + subject;
    }
    // Every enumerator returns inside the switch, so this is reached only for a value outside the
    // enumeration.
    return {};
}

QString refusalMessage(const std::optional<Refusal>& refusal) {
    return refusal ? refusalMessage(*refusal) : QString();
}

} // namespace kivora
