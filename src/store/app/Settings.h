#pragma once

#include "store/files/IniFile.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace kivora {

struct WindowGeometry {
    int top = 40;
    int left = 40;
    int width = 0;
    int height = 0;
};

// Fields a column of an imported customer list can be mapped to (CustomerImport.h).
inline constexpr int kImportFieldCount = 10;

// The keys of Size.ini, each with its default.
struct SizeSettings {
    WindowGeometry UserSelGeometry{40, 40, 1224, 725};
    WindowGeometry UserLogGeometry{40, 40, 1225, 757};
    QString SekoWord = QStringLiteral("作業");
    QString ZairyoWord = QStringLiteral("部品");
    std::array<QString, 8> RegionFlags{
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    int BkupNo = 0;
    QString BkupYm = QStringLiteral("2001");
    QString PassSw = QStringLiteral("0");
    QString PassKey;
    QString YoteiAuto = QStringLiteral("0");
    int UserSortOrder = 1;
    QString DataPath;
    // The sender printed on postcards (section HAGAKI, which older versions ignore).
    QString SenderZip, SenderAddress, SenderName;
    // The column mapping of the last customer import (section IMPORT, which older versions
    // ignore): per field the column number from 1, 0 for none; HEADER "-1" when the first
    // row named the columns, empty when nothing was imported yet.
    std::array<int, kImportFieldCount> ImportColumns{};
    QString ImportHeader;
    // The SekoBKUP folder the last manual backup went to (section SYUDOU, which older
    // versions ignore), for the restore window's list; empty when none is known.
    QString ManualBackupFolder;
};

// CHIKU keys in table order Zip1 ... Zip8.
const std::array<QString, 8>& regionKeys();
// Captions of the regions as the settings dialog shows them.
const std::array<QString, 8>& regionCaptions();

// Flag read as a check box does: "0" off, any other non-zero number on.
bool flagAsBoolean(const QString& value);
// Flag that selects behaviour directly: only the exact text "-1" is on.
inline bool flagIsExactlyOn(const QString& value) {
    return value == u"-1";
}
inline QString flagText(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

SizeSettings readSizeSettings(const IniFile& ini);
// The settings of the Size.ini at path: the defaults when it is missing, a failure when it
// exists but cannot be read (its password switch and data folder are then unknown).
Result<SizeSettings> loadSizeSettings(const QString& path);

// Key writers, each writing its keys in the documented order and saving the file.
Status writeWordsAndRegions(IniFile& ini, const SizeSettings& settings);
Status writeUserSelSettings(IniFile& ini, const SizeSettings& settings);
Status writeUserLogGeometry(IniFile& ini, const SizeSettings& settings);
Status writeBkupYm(IniFile& ini, const SizeSettings& settings);
Status writeBkupNo(IniFile& ini, const SizeSettings& settings);
Status writeYoteiAuto(IniFile& ini, const SizeSettings& settings);
Status writePassword(IniFile& ini, const SizeSettings& settings);
Status writeImportMapping(IniFile& ini, const SizeSettings& settings);
Status writeManualBackupFolder(IniFile& ini, const SizeSettings& settings);

// Setup.ini: the record of where the program was last started from.
struct SetupRecord {
    QString SetupPath;
    QString SetupDate;
    // The folder could not be created (FolderNotCreatable), the file could not be read
    // (then it is left as it is) or not be written.
    std::optional<Failure> failure;
};

// Creates the folder when missing, reads PATH and DATE, and rewrites both when PATH is
// empty or differs from appFolder.
SetupRecord updateSetupRecord(const QString& setupFolder, const QString& appFolder,
                              const QDate& today);

} // namespace kivora
