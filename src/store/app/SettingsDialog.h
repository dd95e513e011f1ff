#pragma once

#include "store/app/AppContext.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kivora {

// A staff or kind list as typed, one entry per line (empty lines kept), each line cleaned
// as every table field is, as history entries store the names.
QStringList cleanListText(const QString& text);

struct SettingsDialogInput {
    QString sekoWord, zairyoWord;
    std::array<bool, 8> regions{};
    QString staffText, kindText;
    QString senderZip, senderAddress, senderName; // the postcard sender
};

enum class SettingsRefusal {
    None,
    NoSekoWord,
    NoZairyoWord,
    NoRegion,
    // A character the tables cannot store (the result's unstorable names it), by control.
    UnstorableSekoWord,
    UnstorableZairyoWord,
    UnstorableStaff,
    UnstorableKinds,
    UnstorableSender,
};

struct SettingsDialogResult {
    SettingsRefusal refusal = SettingsRefusal::None;
    QString sekoWord, zairyoWord; // the words as cleaned, shown back in the edits
    QString senderZip, senderAddress, senderName; // the sender as cleaned
    std::optional<Failure> unstorable;
    // The write that failed; every file written before it was put back as it was, except
    // those in notRestored.
    std::optional<Failure> failure;
    QStringList notRestored;
    bool applied() const { return refusal == SettingsRefusal::None && !failure; }
};

// The message of a refused apply; empty when it was not refused.
QString settingsRefusalMessage(const SettingsDialogResult& result);
// The message of a failed apply: why, and whether the settings are as they were.
QString settingsFailureMessage(const SettingsDialogResult& result);

// Cleans the words and the list lines, checks them and the regions, then has the store write
// Man.Tbl and Syubetsu.Tbl with the NAME, CHIKU and HAGAKI keys of Size.ini, all or none:
// when one write fails the files written before it get their previous bytes back. Only then
// are the words and the region flags taken into the state (the store announces the lists); a
// refused or failed apply leaves the settings as they were.
SettingsDialogResult applySettingsDialog(MainState& state, DataStore& store,
                                         const SettingsDialogInput& input);

} // namespace kivora
