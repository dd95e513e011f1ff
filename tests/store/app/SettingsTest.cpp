/*
 * Checks how Size.ini is read into SizeSettings and written back through IniFile, how region flags
 * are interpreted, how data folders derive from DataPath, and how Setup.ini records the program
 * folder. Sections and keys match in any case, values are trimmed, and a missing or bad value
 * falls back to its default. A file that exists but cannot be read is reported as a failure, not
 * given defaults, and neither loading nor writing replaces it. Writes change one key in place,
 * keep every other line, and produce a file that an outside INI parser reads.
 */
#include "store/app/Settings.h"
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/files/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Size.ini lives in the test environment's app folder, so every test gets its own file.
QString iniPath(const TestEnv& env) {
    return env.appFolder() + QStringLiteral("Size.ini");
}

// With no file, every field takes its default. These are also the values the dialog tests expect
// after a refused apply.
TEST(SizeSettings, MissingFileGivesEveryDefault) {
    TestEnv env;
    const SizeSettings s = readSizeSettings(IniFile(iniPath(env)));
    EXPECT_EQ(s.UserSelGeometry.width, 1224);
    EXPECT_EQ(s.UserSelGeometry.height, 725);
    EXPECT_EQ(s.UserLogGeometry.width, 1225);
    EXPECT_EQ(s.UserLogGeometry.height, 757);
    EXPECT_EQ(s.UserLogGeometry.top, 40);
    EXPECT_EQ(s.SekoWord, QStringLiteral("作業"));
    EXPECT_EQ(s.ZairyoWord, QStringLiteral("部品"));
    for (const QString& flag : s.RegionFlags)
        EXPECT_EQ(flag, QStringLiteral("0"));
    EXPECT_EQ(s.BkupNo, 0);
    EXPECT_EQ(s.BkupYm, QStringLiteral("2001"));
    EXPECT_EQ(s.PassSw, QStringLiteral("0"));
    EXPECT_TRUE(s.PassKey.isEmpty());
    EXPECT_EQ(s.YoteiAuto, QStringLiteral("0"));
    EXPECT_EQ(s.UserSortOrder, 1);
    EXPECT_TRUE(s.DataPath.isEmpty());
}

// Lower- and mixed-case section and key names still match. Width=abc is not a number, so width
// stays 1224 while top=100 is taken. KANSAI=1 is kept as the text "1" at index 4. Flags are stored
// as read and interpreted later.
TEST(SizeSettings, ReadsKeysCaseInsensitivelyAndFallsBackOnBadNumbers) {
    TestEnv env;
    env.writeFile(
        iniPath(env),
        sjis(QStringLiteral(
            "[size]\r\ntop=100\r\nWidth=abc\r\n[Name]\r\nsekou=施工\r\n[CHIKU]\r\nKANTOU=-1\r\n"
            "KANSAI=1\r\n[DATA]\r\nPATH=/srv/share/\r\n[SORT]\r\nUSER=4\r\n")));
    const SizeSettings s = readSizeSettings(IniFile(iniPath(env)));
    EXPECT_EQ(s.UserSelGeometry.top, 100);
    EXPECT_EQ(s.UserSelGeometry.width, 1224);
    EXPECT_EQ(s.SekoWord, QStringLiteral("施工"));
    EXPECT_EQ(s.RegionFlags[2], QStringLiteral("-1"));
    EXPECT_EQ(s.RegionFlags[4], QStringLiteral("1"));
    EXPECT_EQ(s.UserSortOrder, 4);
    EXPECT_EQ(s.DataPath, QStringLiteral("/srv/share/"));
}

// Blanks and a tab around both sides of = are trimmed. The SEKOU value is given as raw code-page
// bytes with a trailing blank, which must not reach the word.
TEST(SizeSettings, ValuesAreTrimmedAsKeysAre) {
    TestEnv env;
    env.writeFile(iniPath(env), QByteArray("[DATA]\r\nPATH = /srv/share/ \r\n[PASS]\r\nSW =\t1\r\n"
                                           "[YOTEI]\r\n AUTO= -1\r\n[BKUP]\r\nYM = 202405\r\n"
                                           "[NAME]\r\nSEKOU = \x8D\x48\x8E\x96 \r\n"));
    const SizeSettings s = readSizeSettings(IniFile(iniPath(env)));
    EXPECT_EQ(s.DataPath, QStringLiteral("/srv/share/"));
    EXPECT_EQ(s.PassSw, QStringLiteral("1"));
    EXPECT_EQ(s.YoteiAuto, QStringLiteral("-1"));
    EXPECT_EQ(s.BkupYm, QStringLiteral("202405"));
    EXPECT_EQ(s.SekoWord, QStringLiteral("工事"));
}

// Files that exist but cannot be read as settings. Tests run as root, for whom file modes do
// not stop reading: a folder in the file's place stands for a file the system will not
// read, UTF-16 without a mark for one whose text cannot be read.
struct Unreadable {
    // Label streamed with each assertion so a failure names the case.
    const char* what;
    // The cause both loading and writing must report for this kind of file.
    Cause cause;
    // Puts the unreadable thing at `path`, using the environment to write bytes where needed.
    void (*make)(const TestEnv& env, const QString& path);
};
const Unreadable kUnreadable[] = {
    {"folder in its place", Cause::ReadFailed,
     [](const TestEnv&, const QString& path) { QDir().mkpath(path); }},
    {"UTF-16 without mark", Cause::UnknownEncoding,
     [](const TestEnv& env, const QString& path) {
         // The length of 28 is given because the bytes contain NULs.
         env.writeFile(path, QByteArray("[\0P\0A\0S\0S\0]\0\r\0\n\0S\0W\0=\0001\0\r\0\n\0", 28));
     }},
};

// Both kinds of unreadable file must make loadSizeSettings fail with the expected cause and the
// file's path. A later single-key write must also fail with the same cause and leave the bytes as
// they were.
TEST(SizeSettings, AFileThatCannotBeReadIsAFailureNotTheDefaultsAndIsNeverWrittenOver) {
    for (const Unreadable& u : kUnreadable) {
        TestEnv env;
        u.make(env, iniPath(env));
        const QByteArray before = env.readFile(iniPath(env));
        const Result<SizeSettings> settings = loadSizeSettings(iniPath(env));
        ASSERT_FALSE(settings.ok()) << u.what;
        EXPECT_EQ(settings.cause(), u.cause) << u.what;
        EXPECT_EQ(settings.failure().path, iniPath(env)) << u.what;

        IniFile ini(iniPath(env));
        const Status written =
            ini.writeString(QStringLiteral("YOTEI"), QStringLiteral("AUTO"), QStringLiteral("0"));
        ASSERT_FALSE(written.ok()) << u.what;
        EXPECT_EQ(written.cause(), u.cause) << u.what;
        EXPECT_EQ(env.readFile(iniPath(env)), before) << u.what;
        // The folder case still has a folder afterwards, so the failed write did not remove it and
        // put a file in its place.
        EXPECT_EQ(QFileInfo(iniPath(env)).isDir(), u.cause == Cause::ReadFailed) << u.what;
    }
}

// A missing file loads as defaults, unlike an unreadable one. A readable file with a password
// switch and key loads both values.
TEST(SizeSettings, AReadableFileLoadsAndAMissingOneGivesTheDefaults) {
    TestEnv env;
    Result<SizeSettings> missing = loadSizeSettings(iniPath(env));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->PassSw, QStringLiteral("0"));
    env.writeFile(iniPath(env), "[PASS]\r\nSW=1\r\nKEY=k\r\n");
    Result<SizeSettings> locked = loadSizeSettings(iniPath(env));
    ASSERT_TRUE(locked.ok());
    EXPECT_EQ(locked->PassSw, QStringLiteral("1"));
    EXPECT_EQ(locked->PassKey, QStringLiteral("k"));
}

// flagAsBoolean, as a check box reads it, is true for any nonzero number and false for 0, empty or
// non-numeric text. flagIsExactlyOn is true only for "-1", which is the form postal region
// selection uses.
TEST(Flags, CheckBoxReadingDiffersFromExactReading) {
    const struct {
        const char16_t* text;
        bool boolean;
        bool exact;
    } cases[] = {{u"0", false, false}, {u"-1", true, true}, {u"1", true, false},
                 {u"2", true, false},  {u"", false, false}, {u"yes", false, false}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(flagAsBoolean(text), c.boolean) << text.toStdString();
        EXPECT_EQ(flagIsExactlyOn(text), c.exact) << text.toStdString();
    }
}

// DataFolder and the other folders are recomputed only by `deriveFolders`, so it is called again
// after each change. With no DataPath, AppFolder is used. The path is joined as plain text, so a
// missing final slash gives /srv/shareData/.
TEST(DataPath, IsJoinedAsText) {
    MainState state;
    state.AppFolder = QStringLiteral("/opt/kivora/");
    state.deriveFolders();
    EXPECT_EQ(state.DataFolder, QStringLiteral("/opt/kivora/Data/"));
    state.settings.DataPath = QStringLiteral("/srv/share/");
    state.deriveFolders();
    EXPECT_EQ(state.DataFolder, QStringLiteral("/srv/share/Data/"));
    EXPECT_EQ(state.BkupFolder, QStringLiteral("/srv/share/Bkup/"));
    EXPECT_EQ(state.BkupSystemFolder, QStringLiteral("/srv/share/BkupSystem/"));
    EXPECT_EQ(state.UserPath, QStringLiteral("/srv/share/Data/User.Tbl"));
    state.settings.DataPath = QStringLiteral("/srv/share");
    state.deriveFolders();
    EXPECT_EQ(state.DataFolder, QStringLiteral("/srv/shareData/"));
}

// Key matching ignores case, but the written line takes the spelling given, so LEFT=2 becomes
// left=9. A new key goes at the end of its section, before the blank line. A new section is
// appended after a blank line, and the comment and [OTHER] stay as they were.
TEST(IniFile, WritingOneKeyKeepsEveryOtherLine) {
    TestEnv env;
    const QString original = QStringLiteral(
        "; kept comment\r\n[SIZE]\r\nTOP=1\r\nLEFT=2\r\n\r\n[OTHER]\r\nfoo=bar baz\r\n");
    env.writeFile(iniPath(env), sjis(original));
    IniFile ini(iniPath(env));
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("size"), QStringLiteral("left"), QStringLiteral("9")).ok());
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("SIZE"), QStringLiteral("WIDTH"), QStringLiteral("5")).ok());
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("NAME"), QStringLiteral("SEKOU"), QStringLiteral("工事"))
            .ok());
    EXPECT_EQ(env.readFile(iniPath(env)),
              sjis(QStringLiteral("; kept comment\r\n[SIZE]\r\nTOP=1\r\nleft=9\r\nWIDTH=5\r\n\r\n"
                                  "[OTHER]\r\nfoo=bar baz\r\n\r\n[NAME]\r\nSEKOU=工事\r\n")));
}

// Starting from no file, the three writers produce a file that Python's RawConfigParser reads as
// CP932. The output joins the two set values with defaults the writers filled in: width 1224, sort
// 1, AUTO 0. The test needs python3 on the path and allows 20 seconds.
TEST(IniFile, PythonConfigparserReadsTheWrittenFile) {
    TestEnv env;
    IniFile ini(iniPath(env));
    SizeSettings s;
    s.SekoWord = QStringLiteral("工事");
    s.RegionFlags[2] = QStringLiteral("-1");
    ASSERT_TRUE(succeeded(writeWordsAndRegions(ini, s)));
    ASSERT_TRUE(succeeded(writeUserSelSettings(ini, s)));
    ASSERT_TRUE(succeeded(writeYoteiAuto(ini, s)));
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.RawConfigParser()\n"
                        "c.read(sys.argv[1], encoding='cp932')\n"
                        "print(c['NAME']['SEKOU'], c['CHIKU']['KANTOU'], c['SIZE']['WIDTH'], "
                        "c['SORT']['USER'], c['YOTEI']['AUTO'])\n"),
         iniPath(env)});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("工事 -1 1224 1 0"));
}

// The first call writes PATH and the date as yyyyMMdd. The same folder later keeps the first date,
// while a new folder rewrites both with the new date.
TEST(SetupRecord, RewritesOnlyWhenTheProgramFolderChanged) {
    TestEnv env;
    const QString setup = env.appFolder() + QStringLiteral("config/KivoraSetup/");
    SetupRecord first = updateSetupRecord(setup, QStringLiteral("/opt/a/"), QDate(2024, 5, 1));
    EXPECT_FALSE(first.failure.has_value());
    EXPECT_EQ(env.readFile(setup + QStringLiteral("Setup.ini")),
              QByteArray("[SETUP]\r\nPATH=/opt/a/\r\nDATE=20240501\r\n"));
    SetupRecord again = updateSetupRecord(setup, QStringLiteral("/opt/a/"), QDate(2024, 6, 1));
    EXPECT_EQ(again.SetupDate, QStringLiteral("20240501"));
    SetupRecord moved = updateSetupRecord(setup, QStringLiteral("/opt/b/"), QDate(2024, 7, 1));
    EXPECT_EQ(moved.SetupPath, QStringLiteral("/opt/b/"));
    EXPECT_EQ(env.readFile(setup + QStringLiteral("Setup.ini")),
              QByteArray("[SETUP]\r\nPATH=/opt/b/\r\nDATE=20240701\r\n"));
}

// The stored path is compared after trimming, so it counts as unchanged. The file keeps its blanks
// because nothing is rewritten.
TEST(SetupRecord, APathWithBlanksAroundItIsTheSameFolder) {
    TestEnv env;
    const QString setup = env.appFolder() + QStringLiteral("config/KivoraSetup/");
    env.writeFile(setup + QStringLiteral("Setup.ini"),
                  "[SETUP]\r\nPATH = /opt/a/ \r\nDATE = 20240501\r\n");
    const SetupRecord record =
        updateSetupRecord(setup, QStringLiteral("/opt/a/"), QDate(2024, 6, 1));
    EXPECT_EQ(record.SetupPath, QStringLiteral("/opt/a/"));
    EXPECT_EQ(record.SetupDate, QStringLiteral("20240501"));
    EXPECT_EQ(env.readFile(setup + QStringLiteral("Setup.ini")),
              QByteArray("[SETUP]\r\nPATH = /opt/a/ \r\nDATE = 20240501\r\n"));
}

// A plain file named `file` stands where a parent folder is needed, so the setup folder cannot be
// created. The failure path names the setup folder.
TEST(SetupRecord, FolderThatCannotBeCreatedIsReported) {
    TestEnv env;
    env.writeFile(env.appFolder() + QStringLiteral("file"), "x");
    const SetupRecord record =
        updateSetupRecord(env.appFolder() + QStringLiteral("file/KivoraSetup/"),
                          QStringLiteral("/a/"), QDate(2024, 1, 1));
    ASSERT_TRUE(record.failure.has_value());
    EXPECT_EQ(record.failure->cause, Cause::FolderNotCreatable);
    EXPECT_TRUE(record.failure->path.contains(QStringLiteral("KivoraSetup")));
}

// Uses the same two unreadable fixtures as Size.ini. Each must be reported with its cause and path
// and left byte for byte as it was.
TEST(SetupRecord, AFileThatCannotBeReadIsReportedAndNotRewritten) {
    for (const Unreadable& u : kUnreadable) {
        TestEnv env;
        const QString setup = env.appFolder() + QStringLiteral("config/KivoraSetup/");
        const QString path = setup + QStringLiteral("Setup.ini");
        u.make(env, path);
        const QByteArray before = env.readFile(path);
        const SetupRecord record =
            updateSetupRecord(setup, QStringLiteral("/opt/a/"), QDate(2024, 6, 1));
        ASSERT_TRUE(record.failure.has_value()) << u.what;
        EXPECT_EQ(record.failure->cause, u.cause) << u.what;
        EXPECT_EQ(record.failure->path, path) << u.what;
        EXPECT_EQ(env.readFile(path), before) << u.what;
    }
}

} // namespace
