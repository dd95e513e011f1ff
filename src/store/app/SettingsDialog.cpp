#include "store/app/SettingsDialog.h"

#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <algorithm>

namespace kivora {

QStringList cleanListText(const QString& text) {
    QStringList lines = splitLines(text);
    for (QString& line : lines)
        line = StripCsvChars(line);
    return lines;
}

QString settingsRefusalMessage(SettingsRefusal refusal) {
    switch (refusal) {
    case SettingsRefusal::None:
        return {};
    case SettingsRefusal::NoSekoWord:
        return QStringLiteral("施工名称を設定して下さい。");
    case SettingsRefusal::NoZairyoWord:
        return QStringLiteral("材料名称を設定して下さい。");
    case SettingsRefusal::NoRegion:
        return QStringLiteral("地域を選択して下さい。");
    }
    return {};
}

SettingsDialogResult applySettingsDialog(MainState& state, const SettingsDialogInput& input) {
    SettingsDialogResult result;
    result.sekoWord = StripCsvChars(input.sekoWord);
    result.zairyoWord = StripCsvChars(input.zairyoWord);
    if (result.sekoWord.isEmpty()) {
        result.refusal = SettingsRefusal::NoSekoWord;
        return result;
    }
    if (result.zairyoWord.isEmpty()) {
        result.refusal = SettingsRefusal::NoZairyoWord;
        return result;
    }
    if (std::find(input.regions.begin(), input.regions.end(), true) == input.regions.end()) {
        result.refusal = SettingsRefusal::NoRegion;
        return result;
    }

    SaveOptions options;
    options.bkupSystemFolder = state.BkupSystemFolder;
    const QStringList staff = cleanListText(input.staffText);
    options.encoding = peekFileEncoding(state.ManPath);
    if (Status saved = saveTableLines(state.ManPath, staff, options); !saved) {
        result.failure = saved.failure();
        return result;
    }
    state.Memo_Man = staff;
    const QStringList kinds = cleanListText(input.kindText);
    options.encoding = peekFileEncoding(state.SyubetsuPath);
    if (Status saved = saveTableLines(state.SyubetsuPath, kinds, options); !saved) {
        result.failure = saved.failure();
        return result;
    }
    state.Memo_Syu = kinds;

    for (size_t i = 0; i < input.regions.size(); ++i)
        state.settings.RegionFlags[i] = flagText(input.regions[i]);
    state.settings.SekoWord = result.sekoWord;
    state.settings.ZairyoWord = result.zairyoWord;
    return result;
}

} // namespace kivora
