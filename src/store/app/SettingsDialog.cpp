/*
 * Turns the settings dialog's input into saved settings. Words and sender fields are cleaned
 * first, then refused when a word is empty or no region is checked, and then refused when any text
 * cannot be stored, naming the control that needs fixing. The staff and kind lists are written
 * with Size.ini by the data store, all or nothing, and state.settings changes only after that
 * write succeeds. settingsFailureMessage explains a failed write, including files that could not
 * be restored.
 */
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
QString controlName(SettingsControl control) {
    // Regions returns an empty name; it is never among the storable checks that use these names.
    switch (control) {
    case SettingsControl::SekoWord:
        return QStringLiteral("施工名称");
    case SettingsControl::ZairyoWord:
        return QStringLiteral("材料名称");
    case SettingsControl::Staff:
        return QStringLiteral("担当者名簿");
    case SettingsControl::Kinds:
        return QStringLiteral("対応種別一覧");
    case SettingsControl::Sender:
        return QStringLiteral("はがき差出人");
    case SettingsControl::Regions:
        break;
    }
    return {};
}

// The first refusal of the cleaned input, in the order the user is told, with its control.
std::optional<std::pair<RefusalReason, SettingsControl>>
refusalOf(const SettingsDialogResult& cleaned, const SettingsDialogInput& input) {
    // The checks run in the order the user is told: work word, parts word, regions.
    if (cleaned.sekoWord.isEmpty())
        return std::pair{RefusalReason::NoSekoWord, SettingsControl::SekoWord};
    if (cleaned.zairyoWord.isEmpty())
        return std::pair{RefusalReason::NoZairyoWord, SettingsControl::ZairyoWord};
    // At least one region must be checked.
    if (std::find(input.regions.begin(), input.regions.end(), true) == input.regions.end())
        return std::pair{RefusalReason::NoRegion, SettingsControl::Regions};
    return std::nullopt;
}

// NAME/SEKOU, NAME/ZAIRYO, the eight CHIKU keys and the postcard sender, every other line
// of Size.ini kept.
Status saveWordsAndRegions(const QString& path, const SettingsDialogResult& cleaned,
                           const std::array<QString, 8>& regionFlags) {
    // Other sections and keys are kept as the file holds them; only the keys set below change.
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
    // The sender is written when any value is given or any key already has one, so clearing all
    // three fields writes them empty instead of leaving old values.
    const bool senderKept = std::any_of(std::begin(sender), std::end(sender), [&](const auto& key) {
        return !key.second.isEmpty() || !ini.readString(section, key.first, {}).isEmpty();
    });
    if (senderKept)
        for (const auto& [key, value] : sender)
            ini.setString(section, key, value);
    return ini.save();
}

} // namespace

// splitLines accepts any line break; each line is then cleaned on its own.
QStringList cleanListText(const QString& text) {
    QStringList lines = splitLines(text);
    for (QString& line : lines)
        line = cleanFieldText(line);
    return lines;
}

// Empty when nothing failed. With no unrestored files the message adds that the settings did not
// change; otherwise it lists each path still holding new content.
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
    // Sender fields are trimmed after cleaning; the two words are cleaned but not trimmed.
    result.senderZip = cleanFieldText(input.senderZip).trimmed();
    result.senderAddress = cleanFieldText(input.senderAddress).trimmed();
    result.senderName = cleanFieldText(input.senderName).trimmed();
    // A refused result still carries the cleaned fields, but nothing has been written.
    if (const auto refused = refusalOf(result, input)) {
        result.refusal = Refusal{refused->first};
        result.refusedControl = refused->second;
        return result;
    }

    const QStringList staff = cleanListText(input.staffText);
    const QStringList kinds = cleanListText(input.kindText);
    // The checks run in this order, and the first control holding unstorable text is the one
    // reported.
    const std::pair<SettingsControl, QStringList> storableChecks[] = {
        {SettingsControl::SekoWord, {result.sekoWord}},
        {SettingsControl::ZairyoWord, {result.zairyoWord}},
        {SettingsControl::Staff, staff},
        {SettingsControl::Kinds, kinds},
        {SettingsControl::Sender, {result.senderZip, result.senderAddress, result.senderName}},
    };
    for (const auto& [control, texts] : storableChecks) {
        if (auto refusal = unstorableRefusal(texts, controlName(control))) {
            result.refusal = std::move(refusal);
            result.refusedControl = control;
            return result;
        }
    }

    std::array<QString, 8> regionFlags;
    // A checked region becomes "-1" and an unchecked one "0".
    for (size_t i = 0; i < input.regions.size(); ++i)
        regionFlags[i] = flagText(input.regions[i]);
    // The store writes the two lists with Size.ini, all or nothing, and announces them.
    const PlannedWrite sizeIni{
        state.SizeIniPath,
        [&] { return saveWordsAndRegions(state.SizeIniPath, result, regionFlags); }};
    // The lambda captures result and regionFlags by reference; it runs inside saveNameLists while
    // both are still alive.
    if (Status written = store.saveNameLists(staff, kinds, {sizeIni}, result.notRestored);
        !written) {
        result.failure = written.failure();
        return result;
    }

    // state.settings changes only after the write succeeded, so a failure leaves the run's
    // settings as they were.
    state.settings.RegionFlags = regionFlags;
    state.settings.SekoWord = result.sekoWord;
    state.settings.ZairyoWord = result.zairyoWord;
    state.settings.SenderZip = result.senderZip;
    state.settings.SenderAddress = result.senderAddress;
    state.settings.SenderName = result.senderName;
    return result;
}

} // namespace kivora
