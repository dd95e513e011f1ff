#include "store/app/SettingsDialog.h"

#include "store/app/Settings.h"
#include "store/files/AllOrNone.h"
#include "store/files/IniFile.h"
#include "store/files/StorableText.h"
#include "store/files/TableFile.h"
#include "store/records/DataStore.h"

#include <algorithm>
#include <functional>

namespace kivora {

namespace {

// What a control holds, for naming it in a refusal.
QString controlName(SettingsRefusal refusal) {
    switch (refusal) {
    case SettingsRefusal::UnstorableSekoWord:
        return QStringLiteral("施工名称");
    case SettingsRefusal::UnstorableZairyoWord:
        return QStringLiteral("材料名称");
    case SettingsRefusal::UnstorableStaff:
        return QStringLiteral("担当者名簿");
    case SettingsRefusal::UnstorableKinds:
        return QStringLiteral("対応種別一覧");
    case SettingsRefusal::UnstorableSender:
        return QStringLiteral("はがき差出人");
    default:
        return {};
    }
}

// The first refusal of the cleaned input, in the order the user is told.
SettingsRefusal refusalOf(const SettingsDialogResult& cleaned, const SettingsDialogInput& input) {
    if (cleaned.sekoWord.isEmpty())
        return SettingsRefusal::NoSekoWord;
    if (cleaned.zairyoWord.isEmpty())
        return SettingsRefusal::NoZairyoWord;
    if (std::find(input.regions.begin(), input.regions.end(), true) == input.regions.end())
        return SettingsRefusal::NoRegion;
    return SettingsRefusal::None;
}

// NAME/SEKOU, NAME/ZAIRYO, the eight CHIKU keys and the postcard sender, every other line
// of Size.ini kept.
Status saveWordsAndRegions(const QString& path, const SettingsDialogResult& cleaned,
                           const std::array<QString, 8>& regionFlags) {
    IniFile ini(path);
    ini.setString(QStringLiteral("NAME"), QStringLiteral("SEKOU"), cleaned.sekoWord);
    ini.setString(QStringLiteral("NAME"), QStringLiteral("ZAIRYO"), cleaned.zairyoWord);
    for (size_t i = 0; i < regionKeys().size(); ++i)
        ini.setString(QStringLiteral("CHIKU"), regionKeys()[i], regionFlags[i]);
    // The sender's section is added only once a sender is given.
    const QString section = QStringLiteral("HAGAKI");
    const std::pair<QString, QString> sender[] = {
        {QStringLiteral("ZIP"), cleaned.senderZip},
        {QStringLiteral("ADDRESS"), cleaned.senderAddress},
        {QStringLiteral("NAME"), cleaned.senderName}};
    const bool senderKept = std::any_of(std::begin(sender), std::end(sender), [&](const auto& key) {
        return !key.second.isEmpty() || !ini.readString(section, key.first, {}).isEmpty();
    });
    if (senderKept)
        for (const auto& [key, value] : sender)
            ini.setString(section, key, value);
    return ini.save();
}

} // namespace

QStringList cleanListText(const QString& text) {
    QStringList lines = splitLines(text);
    for (QString& line : lines)
        line = cleanFieldText(line);
    return lines;
}

QString settingsRefusalMessage(const SettingsDialogResult& result) {
    switch (result.refusal) {
    case SettingsRefusal::None:
        return {};
    case SettingsRefusal::NoSekoWord:
        return QStringLiteral("施工名称を設定して下さい。");
    case SettingsRefusal::NoZairyoWord:
        return QStringLiteral("材料名称を設定して下さい。");
    case SettingsRefusal::NoRegion:
        return QStringLiteral("地域を選択して下さい。");
    case SettingsRefusal::UnstorableSekoWord:
    case SettingsRefusal::UnstorableZairyoWord:
    case SettingsRefusal::UnstorableStaff:
    case SettingsRefusal::UnstorableKinds:
    case SettingsRefusal::UnstorableSender:
        return controlName(result.refusal) + QStringLiteral("に") +
               failureMessage(result.unstorable.value_or(fail(Cause::Unencodable, QString())));
    }
    return {};
}

QString settingsFailureMessage(const SettingsDialogResult& result) {
    if (!result.failure)
        return {};
    QString message = failureMessage(*result.failure);
    if (result.notRestored.isEmpty())
        return message + QStringLiteral("\r\n設定は変更していません。");
    message += QStringLiteral("\r\n次のファイルは元に戻せず、新しい内容のままです:");
    for (const QString& path : result.notRestored)
        message += QStringLiteral("\r\n  ") + path;
    return message;
}

SettingsDialogResult applySettingsDialog(MainState& state, DataStore& store,
                                         const SettingsDialogInput& input) {
    SettingsDialogResult result;
    result.sekoWord = cleanFieldText(input.sekoWord);
    result.zairyoWord = cleanFieldText(input.zairyoWord);
    result.senderZip = cleanFieldText(input.senderZip).trimmed();
    result.senderAddress = cleanFieldText(input.senderAddress).trimmed();
    result.senderName = cleanFieldText(input.senderName).trimmed();
    result.refusal = refusalOf(result, input);
    if (result.refusal != SettingsRefusal::None)
        return result;

    const QStringList staff = cleanListText(input.staffText);
    const QStringList kinds = cleanListText(input.kindText);
    const std::pair<SettingsRefusal, QStringList> storableChecks[] = {
        {SettingsRefusal::UnstorableSekoWord, {result.sekoWord}},
        {SettingsRefusal::UnstorableZairyoWord, {result.zairyoWord}},
        {SettingsRefusal::UnstorableStaff, staff},
        {SettingsRefusal::UnstorableKinds, kinds},
        {SettingsRefusal::UnstorableSender,
         {result.senderZip, result.senderAddress, result.senderName}},
    };
    for (const auto& [refusal, texts] : storableChecks) {
        if (Status storable = checkStorable(texts); !storable) {
            result.refusal = refusal;
            result.unstorable = storable.failure();
            return result;
        }
    }

    std::array<QString, 8> regionFlags;
    for (size_t i = 0; i < input.regions.size(); ++i)
        regionFlags[i] = flagText(input.regions[i]);
    // The store writes the two lists with Size.ini, all or nothing, and announces them.
    const PlannedWrite sizeIni{
        state.SizeIniPath,
        [&] { return saveWordsAndRegions(state.SizeIniPath, result, regionFlags); }};
    if (Status written = store.saveNameLists(staff, kinds, {sizeIni}, result.notRestored);
        !written) {
        result.failure = written.failure();
        return result;
    }

    state.settings.RegionFlags = regionFlags;
    state.settings.SekoWord = result.sekoWord;
    state.settings.ZairyoWord = result.zairyoWord;
    state.settings.SenderZip = result.senderZip;
    state.settings.SenderAddress = result.senderAddress;
    state.settings.SenderName = result.senderName;
    return result;
}

} // namespace kivora
