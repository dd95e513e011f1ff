/*
 * Moves settings between Size.ini and SizeSettings and keeps the Setup.ini record.
 * readSizeSettings starts from SizeSettings' defaults, and each key that is not found keeps the
 * default it was given. Each writer sets its group of keys and then saves the whole file, or
 * writes a single key with writeString. loadSizeSettings returns the IniFile's failure instead of
 * settings, so a caller cannot mistake an unreadable file for defaults. updateSetupRecord rewrites
 * Setup.ini only when the recorded start folder changed.
 */
#include "store/app/Settings.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <algorithm>

namespace kivora {

namespace {
const QString kSize = QStringLiteral("SIZE");
const QString kSizeLog = QStringLiteral("SIZELOG");
const QString kTop = QStringLiteral("TOP");
const QString kLeft = QStringLiteral("LEFT");
const QString kWidth = QStringLiteral("WIDTH");
const QString kHeight = QStringLiteral("HEIGHT");

// g arrives by value holding the defaults, and each missing key keeps its own default.
WindowGeometry readGeometry(const IniFile& ini, const QString& section, WindowGeometry g) {
    g.top = ini.readInteger(section, kTop, g.top);
    g.left = ini.readInteger(section, kLeft, g.left);
    g.width = ini.readInteger(section, kWidth, g.width);
    g.height = ini.readInteger(section, kHeight, g.height);
    return g;
}

void setGeometry(IniFile& ini, const QString& section, const WindowGeometry& g) {
    ini.setInteger(section, kTop, g.top);
    ini.setInteger(section, kLeft, g.left);
    ini.setInteger(section, kWidth, g.width);
    ini.setInteger(section, kHeight, g.height);
}

const QString kImport = QStringLiteral("IMPORT");

// IMPORT keys in the order of the import fields.
const std::array<QString, kImportFieldCount>& importKeys() {
    // The static is built on the first call; its order links ImportColumns[i] to the key at index
    // i.
    static const std::array<QString, kImportFieldCount> keys{
        QStringLiteral("CODE"),    QStringLiteral("NAME"), QStringLiteral("KANA"),
        QStringLiteral("ZIP"),     QStringLiteral("PREF"), QStringLiteral("CITY"),
        QStringLiteral("ADDRESS"), QStringLiteral("REST"), QStringLiteral("TEL1"),
        QStringLiteral("TEL2")};
    return keys;
}
} // namespace

const std::array<QString, 8>& regionKeys() {
    static const std::array<QString, 8> keys{QStringLiteral("HOKAIDOU"), QStringLiteral("TOHOKU"),
                                             QStringLiteral("KANTOU"),   QStringLiteral("CHUBU"),
                                             QStringLiteral("KANSAI"),   QStringLiteral("CHUGOKU"),
                                             QStringLiteral("SHIKOKU"),  QStringLiteral("KYUSYU")};
    return keys;
}

const std::array<QString, 8>& regionCaptions() {
    static const std::array<QString, 8> captions{
        QStringLiteral("北海道"), QStringLiteral("東北"),      QStringLiteral("関東"),
        QStringLiteral("中部"),   QStringLiteral("関西"),      QStringLiteral("中国"),
        QStringLiteral("四国"),   QStringLiteral("九州・沖縄")};
    return captions;
}

bool flagAsBoolean(const QString& value) {
    bool ok = false;
    // Surrounding spaces are ignored: " -1 " is on, while "0", "" and non-numbers such as "abc"
    // are off.
    const int number = value.trimmed().toInt(&ok);
    return ok && number != 0;
}

SizeSettings readSizeSettings(const IniFile& ini) {
    SizeSettings s;
    s.UserSelGeometry = readGeometry(ini, kSize, s.UserSelGeometry);
    s.UserLogGeometry = readGeometry(ini, kSizeLog, s.UserLogGeometry);
    s.SekoWord = ini.readString(QStringLiteral("NAME"), QStringLiteral("SEKOU"), s.SekoWord);
    s.ZairyoWord = ini.readString(QStringLiteral("NAME"), QStringLiteral("ZAIRYO"), s.ZairyoWord);
    // RegionFlags[i] belongs to regionKeys()[i] under the CHIKU section.
    for (size_t i = 0; i < regionKeys().size(); ++i)
        s.RegionFlags[i] =
            ini.readString(QStringLiteral("CHIKU"), regionKeys()[i], s.RegionFlags[i]);
    s.BkupNo = ini.readInteger(QStringLiteral("BKUP"), QStringLiteral("NO"), s.BkupNo);
    s.BkupYm = ini.readString(QStringLiteral("BKUP"), QStringLiteral("YM"), s.BkupYm);
    s.PassSw = ini.readString(QStringLiteral("PASS"), QStringLiteral("SW"), s.PassSw);
    s.PassKey = ini.readString(QStringLiteral("PASS"), QStringLiteral("KEY"), s.PassKey);
    s.YoteiAuto = ini.readString(QStringLiteral("YOTEI"), QStringLiteral("AUTO"), s.YoteiAuto);
    s.UserSortOrder =
        ini.readInteger(QStringLiteral("SORT"), QStringLiteral("USER"), s.UserSortOrder);
    s.DataPath = ini.readString(QStringLiteral("DATA"), QStringLiteral("PATH"), s.DataPath);
    // The postcard sender keys default to empty strings.
    s.SenderZip = ini.readString(QStringLiteral("HAGAKI"), QStringLiteral("ZIP"), {});
    s.SenderAddress = ini.readString(QStringLiteral("HAGAKI"), QStringLiteral("ADDRESS"), {});
    s.SenderName = ini.readString(QStringLiteral("HAGAKI"), QStringLiteral("NAME"), {});
    for (size_t i = 0; i < importKeys().size(); ++i)
        s.ImportColumns[i] = std::max(0, ini.readInteger(kImport, importKeys()[i], 0));
    s.ImportHeader = ini.readString(kImport, QStringLiteral("HEADER"), {});
    s.ManualBackupFolder = ini.readString(QStringLiteral("SYUDOU"), QStringLiteral("PATH"), {});
    return s;
}

Result<SizeSettings> loadSizeSettings(const QString& path) {
    const IniFile ini(path);
    // A file that cannot be read gives its failure instead of settings.
    if (ini.failure())
        return *ini.failure();
    return readSizeSettings(ini);
}

Status writeWordsAndRegions(IniFile& ini, const SizeSettings& s) {
    ini.setString(QStringLiteral("NAME"), QStringLiteral("SEKOU"), s.SekoWord);
    ini.setString(QStringLiteral("NAME"), QStringLiteral("ZAIRYO"), s.ZairyoWord);
    for (size_t i = 0; i < regionKeys().size(); ++i)
        ini.setString(QStringLiteral("CHIKU"), regionKeys()[i], s.RegionFlags[i]);
    return ini.save();
}

Status writeUserSelSettings(IniFile& ini, const SizeSettings& s) {
    setGeometry(ini, kSize, s.UserSelGeometry);
    ini.setInteger(QStringLiteral("SORT"), QStringLiteral("USER"), s.UserSortOrder);
    return ini.save();
}

Status writeUserLogGeometry(IniFile& ini, const SizeSettings& s) {
    setGeometry(ini, kSizeLog, s.UserLogGeometry);
    return ini.save();
}

Status writeBkupYm(IniFile& ini, const SizeSettings& s) {
    // Unlike the group writers, only this one key is written, through writeString.
    return ini.writeString(QStringLiteral("BKUP"), QStringLiteral("YM"), s.BkupYm);
}

Status writeBkupNo(IniFile& ini, const SizeSettings& s) {
    ini.setInteger(QStringLiteral("BKUP"), QStringLiteral("NO"), s.BkupNo);
    return ini.save();
}

Status writeYoteiAuto(IniFile& ini, const SizeSettings& s) {
    return ini.writeString(QStringLiteral("YOTEI"), QStringLiteral("AUTO"), s.YoteiAuto);
}

Status writeManualBackupFolder(IniFile& ini, const SizeSettings& s) {
    return ini.writeString(QStringLiteral("SYUDOU"), QStringLiteral("PATH"), s.ManualBackupFolder);
}

Status writePassword(IniFile& ini, const SizeSettings& s) {
    ini.setString(QStringLiteral("PASS"), QStringLiteral("SW"), s.PassSw);
    ini.setString(QStringLiteral("PASS"), QStringLiteral("KEY"), s.PassKey);
    return ini.save();
}

Status writeImportMapping(IniFile& ini, const SizeSettings& s) {
    for (size_t i = 0; i < importKeys().size(); ++i)
        ini.setInteger(kImport, importKeys()[i], s.ImportColumns[i]);
    ini.setString(kImport, QStringLiteral("HEADER"), s.ImportHeader);
    return ini.save();
}

SetupRecord updateSetupRecord(const QString& setupFolder, const QString& appFolder,
                              const QDate& today) {
    SetupRecord record;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(setupFolder)) {
        record.failure = fail(Cause::FolderNotCreatable, setupFolder);
        return record;
    }
    IniFile ini(joinPath(setupFolder, QStringLiteral("Setup.ini")));
    if (ini.failure()) {
        record.failure = ini.failure();
        return record;
    }
    const QString section = QStringLiteral("SETUP");
    record.SetupPath = ini.readString(section, QStringLiteral("PATH"), QString());
    record.SetupDate = ini.readString(section, QStringLiteral("DATE"), QString());
    // When the start folder is new or changed, the date becomes today as yyyyMMdd, eight digits.
    if (record.SetupPath.isEmpty() || record.SetupPath != appFolder) {
        record.SetupPath = appFolder;
        record.SetupDate = today.toString(QStringLiteral("yyyyMMdd"));
        ini.setString(section, QStringLiteral("PATH"), record.SetupPath);
        ini.setString(section, QStringLiteral("DATE"), record.SetupDate);
        // A failed save is recorded, but the record still carries the new path and date.
        if (const Status saved = ini.save(); !saved)
            record.failure = saved.failure();
    }
    return record;
}

} // namespace kivora
