#pragma once

#include "store/app/AppContext.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kivora {

// A staff or kind list as typed, one entry per line (empty lines kept), each line without
// the characters table lines forbid, as history entries store the names.
QStringList cleanListText(const QString& text);

struct SettingsDialogInput {
    QString sekoWord, zairyoWord;
    std::array<bool, 8> regions{};
    QString staffText, kindText;
};

enum class SettingsRefusal { None, NoSekoWord, NoZairyoWord, NoRegion };

struct SettingsDialogResult {
    SettingsRefusal refusal = SettingsRefusal::None;
    QString sekoWord, zairyoWord; // the words as cleaned, shown back in the edits
    std::optional<Failure> failure;
    bool applied() const { return refusal == SettingsRefusal::None && !failure; }
};

QString settingsRefusalMessage(SettingsRefusal refusal);

// Cleans the words, checks them and the regions, writes Man.Tbl and Syubetsu.Tbl and then
// takes the words, the region flags and the two lists into the state. A refused or failed
// apply leaves the settings as they were.
SettingsDialogResult applySettingsDialog(MainState& state, const SettingsDialogInput& input);

} // namespace kivora
