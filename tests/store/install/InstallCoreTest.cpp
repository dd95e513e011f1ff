/*
 * Tests installation and version-up. It checks the rule that names the install folder, optical
 * file-system detection, the replacing file copy with a mode set by FileKind, and the fixed setup
 * and postal-table copy steps. It also checks reading and checking entries of the version-up list,
 * the desktop-entry text, and the version-up entry copy, which refuses the user's data and
 * settings. The last tests cover how failure messages cut long text. Disk tests use QTemporaryDir
 * folders through the small helpers below, and VersionUpFolders builds the medium and installed
 * folder for the version-up tests. Each failing path is checked both by Cause and by the files
 * left afterwards.
 */
#include "TestEnv.h"

#include "store/files/FileCopy.h"
#include "store/install/DesktopEntry.h"
#include "store/install/Install.h"
#include "store/install/VersionUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

// Parent folders are created first, so nested test paths work. An ASSERT here returns only from
// this helper, and the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An unreadable file gives "<missing>" rather than empty bytes, so a missing file never matches an
// expected empty content.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Only the owner's execute bit is looked at.
bool isExecutable(const QString& path) {
    return QFileInfo(path).permissions().testFlag(QFileDevice::ExeOwner);
}

} // namespace

// "/Kivorasys" is appended unless the last folder is exactly "Kivorasys", with letter case
// counting, and something comes before it. So "/Kivorasys", which is ten characters, still gets
// it, while "/x/Kivorasys" does not. A trailing slash is dropped first, and "/" becomes
// "/Kivorasys" with no doubled slash. "MyKivorasys" shows that the whole last name must match, not
// just its ending.
TEST(SuffixRule, AppendsKivorasysUnlessTheFolderAlreadyEndsWithIt) {
    const struct {
        QString chosen;
        QString installed;
    } cases[] = {
        {u"/home/u/Kivorasys"_s, u"/home/u/Kivorasys"_s},
        {u"/home/u/Tools"_s, u"/home/u/Tools/Kivorasys"_s},
        {u"/home/u/Tools/"_s, u"/home/u/Tools/Kivorasys"_s},
        {u"/home/u/Kivorasys/"_s, u"/home/u/Kivorasys"_s},
        {u"/home/u/kivorasys"_s, u"/home/u/kivorasys/Kivorasys"_s}, // letter case counts
        {u"/home/u/MyKivorasys"_s, u"/home/u/MyKivorasys/Kivorasys"_s},
        {u"/Kivorasys"_s, u"/Kivorasys/Kivorasys"_s}, // ten characters: not longer than ten
        {u"/x/Kivorasys"_s, u"/x/Kivorasys"_s},
        {u"/"_s, u"/Kivorasys"_s},
        {u"/media/田中 データ"_s, u"/media/田中 データ/Kivorasys"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withKivorasysFolder(c.chosen), c.installed) << c.chosen.toStdString();
}

// Only iso9660 or udf, in any letter case and mounted read-only, counts as an optical drive. A
// writable udf, a read-only ext4 and an empty type do not.
TEST(OpticalDrive, OnlyReadOnlyDiscFileSystemsCount) {
    const struct {
        QString type;
        bool readOnly;
        bool optical;
    } cases[] = {
        {u"iso9660"_s, true, true}, {u"udf"_s, true, true},   {u"UDF"_s, true, true},
        {u"udf"_s, false, false},   {u"ext4"_s, true, false}, {u"vfat"_s, false, false},
        {u"tmpfs"_s, false, false}, {QString(), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOpticalFileSystem(c.type, c.readOnly), c.optical)
            << c.type.toStdString() << " read-only " << c.readOnly;
}

TEST(FileCopy, ReplacesTheTargetWholeAndSetsTheModeOfItsKind) {
    QTemporaryDir dir;
    const QString source = dir.filePath(u"medium/Kivora"_s);
    const QString target = dir.filePath(u"installed/Kivora"_s);
    // 3 << 20 bytes is 3 MiB. With "end" added, the copy must pass more than one chunk and keep
    // the tail.
    writeBytes(source, QByteArray(3 << 20, 'n') + "end"); // more than one chunk
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // as unzipped
    writeBytes(target, "old program");

    ASSERT_TRUE(copyFileReplacing(source, target, FileKind::Program).ok());
    EXPECT_EQ(readBytes(target), readBytes(source));
    // FileKind::Program makes the target executable even though the source has only owner read and
    // write.
    EXPECT_TRUE(isExecutable(target));
    // Hidden files are listed too, so an empty listing beside the program shows that no temporary
    // file stayed behind.
    EXPECT_EQ(QDir(dir.filePath(u"installed"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Kivora"_s}); // no temporary file left behind

    const QString table = dir.filePath(u"installed/Zip1.Tbl"_s);
    writeBytes(source, "1000001,東京都,千代田区,千代田\r\n");
    ASSERT_TRUE(copyFileReplacing(source, table, FileKind::Data).ok());
    // FileKind::Data is installed without an execute bit.
    EXPECT_FALSE(isExecutable(table));
}

TEST(FileCopy, AFailedCopyLeavesTheOldTargetAndNamesTheCause) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"Kivora"_s);
    writeBytes(target, "old program");

    // A missing source is NotFound, and the existing target keeps its old bytes.
    const Status missing = copyFileReplacing(dir.filePath(u"nothing"_s), target, FileKind::Program);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.cause(), Cause::NotFound);
    EXPECT_EQ(readBytes(target), "old program");

    // A target that cannot be replaced (here a folder of that name): the copy fails
    // after the bytes were written, the folder stays and no temporary file is left.
    const QString source = dir.filePath(u"new"_s);
    writeBytes(source, "new program");
    const QString blocked = dir.filePath(u"installed/Kivora"_s);
    writeBytes(blocked + u"/keep"_s, "kept");
    // The target path is a folder holding a file, so replacing it fails with CopyFailed once the
    // bytes are written.
    const Status refused = copyFileReplacing(source, blocked, FileKind::Program);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.cause(), Cause::CopyFailed);
    EXPECT_EQ(readBytes(blocked + u"/keep"_s), "kept");
    // The listing takes in all entries, hidden ones included. Only the folder named Kivora
    // remains, so the written bytes were removed again.
    EXPECT_EQ(QDir(dir.filePath(u"installed"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Kivora"_s});
}

// There are five steps in a fixed order. A step has Program kind exactly when its target name has
// no dot, and only the Mirumo step is optional. The progress text is the source name followed by
// the fixed suffix. The manual's target name differs from its source name in letter case.
TEST(SetupSteps, ProgramsWithoutExtensionAndTheOptionalViewer) {
    const QList<CopyStep> steps = setupProgramSteps();
    QStringList names, texts;
    for (const CopyStep& step : steps) {
        names.append(step.sourceName + u'>' + step.targetName);
        texts.append(step.progressText);
        EXPECT_EQ(step.kind == FileKind::Program, !step.targetName.contains(u'.'))
            << step.targetName.toStdString();
        EXPECT_EQ(step.optional, step.sourceName == u"Mirumo") << step.sourceName.toStdString();
    }
    EXPECT_EQ(names, (QStringList{u"Kivora>Kivora"_s, u"Mirumo>Mirumo"_s, u"Lnkgen>Lnkgen"_s,
                                  u"Koushin>Koushin"_s, u"Kivora_Manual.pdf>Kivora_manual.pdf"_s}));
    EXPECT_EQ(texts.first(), u"Kivoraをインストールしています。"_s);
    EXPECT_EQ(texts.last(), u"Kivora_Manual.pdfをインストールしています。"_s);

    QStringList tables;
    // The postal tables are Zip1.Tbl through Zip8.Tbl, in that order.
    for (const CopyStep& step : postalTableSteps())
        tables.append(step.targetName);
    EXPECT_EQ(tables, (QStringList{u"Zip1.Tbl"_s, u"Zip2.Tbl"_s, u"Zip3.Tbl"_s, u"Zip4.Tbl"_s,
                                   u"Zip5.Tbl"_s, u"Zip6.Tbl"_s, u"Zip7.Tbl"_s, u"Zip8.Tbl"_s}));
}

TEST(SetupSteps, MissingOptionalFileIsSkippedAndOthersFail) {
    QTemporaryDir medium, target;
    // The medium holds only the manual, spelled in other letter case, so steps[1] (Mirumo) and
    // steps[0] (Kivora) both find nothing.
    writeBytes(medium.filePath(u"kivora_manual.PDF"_s), "%PDF");
    bool skipped = false;
    const QList<CopyStep> steps = setupProgramSteps();
    // A missing optional file counts as success, with skipped set true.
    EXPECT_TRUE(copyStep(steps[1], medium.path(), target.path(), &skipped).ok());
    EXPECT_TRUE(skipped);
    // A missing required file is NotFound, and the same call resets skipped to false.
    const Status kivora = copyStep(steps[0], medium.path(), target.path(), &skipped);
    ASSERT_FALSE(kivora.ok());
    EXPECT_EQ(kivora.cause(), Cause::NotFound);
    EXPECT_FALSE(skipped);
    // The medium's spelling of a name does not matter; the target gets the documented one.
    EXPECT_TRUE(copyStep(steps[4], medium.path(), target.path()).ok());
    EXPECT_EQ(readBytes(target.filePath(u"Kivora_manual.pdf"_s)), "%PDF");
}

// CR LF, a lone LF and a lone CR all end an entry, and the last break is optional. Spaces are
// kept, and an empty file has no entries. The same list is either code page 932 or UTF-8, and both
// must decode to the same names.
TEST(VersionUpList, EntriesAreLinesOfCp932OrUtf8Text) {
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"empty", "", {}},
        {"CR LF with a last break",
         "Kivora\r\nData\\Zip1.Tbl\r\n",
         {u"Kivora"_s, u"Data\\Zip1.Tbl"_s}},
        {"LF without a last break", "Kivora\nKoushin", {u"Kivora"_s, u"Koushin"_s}},
        {"CR only", "Kivora\rKoushin\r", {u"Kivora"_s, u"Koushin"_s}},
        {"spaces kept", " Kivora \r\n", {u" Kivora "_s}},
        // 説明書.pdf in code page 932 and in UTF-8
        {"code page 932", "\x90\xe0\x96\xbe\x8f\x91.pdf\r\n", {u"説明書.pdf"_s}},
        {"UTF-8", "\xe8\xaa\xac\xe6\x98\x8e\xe6\x9b\xb8.pdf\n", {u"説明書.pdf"_s}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(u"Koushin.Lst"_s);
        // Each case overwrites the same list file, so no case sees another case's bytes.
        writeBytes(path, c.bytes);
        const Result<QStringList> read = readVersionUpList(path);
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(*read, c.entries) << c.what;
    }
    // A list file that does not exist is NotFound.
    EXPECT_EQ(readVersionUpList(dir.filePath(u"none.Lst"_s)).cause(), Cause::NotFound);
}

// Backslashes become slashes, and "." parts and doubled slashes are dropped. Anything that starts
// at a root, a drive letter or a tilde is refused with OutsideFolder. So is any entry with "..",
// even "a/.." which stays in the folder, and any entry naming a folder, such as "Data/" or ".".
TEST(VersionUpList, EntriesOutsideTheInstalledFolderAreRefused) {
    const struct {
        QString entry;
        QString relative; // empty: refused
    } cases[] = {
        {u"Kivora"_s, u"Kivora"_s},
        {u"Data/Zip1.Tbl"_s, u"Data/Zip1.Tbl"_s},
        {u"Data\\Zip1.Tbl"_s, u"Data/Zip1.Tbl"_s},
        {u"./Kivora"_s, u"Kivora"_s},
        {u"Data//Zip1.Tbl"_s, u"Data/Zip1.Tbl"_s},
        {u"../x"_s, {}},
        {u"..\\x"_s, {}},
        {u"/etc/x"_s, {}},
        {u"\\etc\\x"_s, {}},
        {u"a/../../x"_s, {}},
        {u"a/.."_s, {}},
        {u"C:\\Windows\\x"_s, {}},
        {u"~/x"_s, {}},
        {u"Data/"_s, {}},
        {u"."_s, {}},
    };
    for (const auto& c : cases) {
        const Result<QString> relative = relativeEntryPath(c.entry);
        // An empty expected value marks an entry that must be refused.
        if (c.relative.isEmpty()) {
            ASSERT_FALSE(relative.ok()) << c.entry.toStdString();
            EXPECT_EQ(relative.cause(), Cause::OutsideFolder) << c.entry.toStdString();
        } else {
            ASSERT_TRUE(relative.ok()) << c.entry.toStdString();
            EXPECT_EQ(*relative, c.relative);
        }
    }
}

TEST(VersionUpList, ALinkedFolderLeadingOutsideIsRefused) {
    QTemporaryDir installed, outside;
    QDir(installed.path()).mkpath(u"Data"_s);
    // "Elsewhere" links to a folder outside, and "Linked" links to a file outside that need not
    // exist.
    ASSERT_TRUE(QFile::link(outside.path(), installed.filePath(u"Elsewhere"_s)));
    ASSERT_TRUE(QFile::link(outside.filePath(u"x"_s), installed.filePath(u"Linked"_s)));

    // The file need not exist, only its folder inside the installed one.
    EXPECT_TRUE(containedTarget(installed.path(), u"Data/Zip1.Tbl"_s).ok());
    // Links are followed, so a path through either link is refused with OutsideFolder even though
    // its text stays inside.
    EXPECT_EQ(containedTarget(installed.path(), u"Elsewhere/x"_s).cause(), Cause::OutsideFolder);
    EXPECT_EQ(containedTarget(installed.path(), u"Linked"_s).cause(), Cause::OutsideFolder);
    // A folder that does not exist gives NotFound, not OutsideFolder.
    EXPECT_EQ(containedTarget(installed.path(), u"NoFolder/x"_s).cause(), Cause::NotFound);
}

// The path is wrapped in double quotes. Inside them, a double quote, dollar sign or backtick gets
// two backslashes before it and a backslash becomes four, one level of escaping for the quoted
// argument and one for the string value. A percent sign is doubled, so "100%" becomes "100%%".
TEST(DesktopEntry, ExecQuotesAndEscapesTheProgramPath) {
    const struct {
        QString program;
        QString exec;
    } cases[] = {
        {u"/home/u/Kivorasys/Kivora"_s, u"\"/home/u/Kivorasys/Kivora\""_s},
        {u"/home/u/顧客 管理/Kivora"_s, u"\"/home/u/顧客 管理/Kivora\""_s},
        {u"/home/u/a\"b/Kivora"_s, u"\"/home/u/a\\\\\"b/Kivora\""_s},
        {u"/home/u/$HOME/Kivora"_s, u"\"/home/u/\\\\$HOME/Kivora\""_s},
        {u"/home/u/`x`/Kivora"_s, u"\"/home/u/\\\\`x\\\\`/Kivora\""_s},
        {u"/home/u/a\\b/Kivora"_s, u"\"/home/u/a\\\\\\\\b/Kivora\""_s},
        {u"/home/u/100%/Kivora"_s, u"\"/home/u/100%%/Kivora\""_s},
        {u"/home/u/%f/Kivora"_s, u"\"/home/u/%%f/Kivora\""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedExecValue(c.program), c.exec) << c.program.toStdString();
        // execValue puts "env " before the quoted path whenever the path contains a percent sign,
        // and adds nothing otherwise.
        const QString prefix = c.program.contains(u'%') ? u"env "_s : QString();
        EXPECT_EQ(execValue(c.program), prefix + c.exec) << c.program.toStdString();
    }
}

TEST(DesktopEntry, FileNamesTheProgramItsFolderAndIcon) {
    const QString text =
        desktopEntryText({u"顧客管理・予定管理"_s, u"顧客と予定"_s, u"/home/u/Kivorasys/Kivora"_s,
                          u"/home/u/.local/share/icons/kivora.png"_s});
    // Splitting with SkipEmptyParts means only the header's place and the presence of each key
    // line are checked, not blank lines or key order.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Path is the program's folder, derived from the program path.
    EXPECT_EQ(lines.first(), u"[Desktop Entry]"_s);
    for (const QString& line :
         {u"Type=Application"_s, u"Name=顧客管理・予定管理"_s,
          u"Exec=\"/home/u/Kivorasys/Kivora\""_s, u"Path=/home/u/Kivorasys"_s,
          u"Icon=/home/u/.local/share/icons/kivora.png"_s, u"Terminal=false"_s})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // Lines are separated by LF alone.
    EXPECT_FALSE(text.contains(u'\r'));
}

namespace {

// A medium and an installed folder with the files a run of Koushin meets.
struct VersionUpFolders {
    // The installed folder starts with a program, the settings file, a user table and a postal
    // table, so version-up entries meet both replaceable files and files to refuse.
    VersionUpFolders() {
        writeBytes(installed.filePath(u"Kivora"_s), "old kivora");
        writeBytes(installed.filePath(u"Size.ini"_s), "[PASS]\r\nSW=1\r\n");
        writeBytes(installed.filePath(u"Data/User.Tbl"_s), "A1,山田\r\n");
        writeBytes(installed.filePath(u"Data/Zip1.Tbl"_s), "old table\r\n");
    }
    // The default mode is owner read and write only, as in a file unpacked without modes. The
    // return is the path on the medium.
    QString onMedium(const QString& name, const QByteArray& bytes,
                     QFileDevice::Permissions mode = QFileDevice::ReadOwner |
                                                     QFileDevice::WriteOwner) {
        const QString path = medium.filePath(name);
        writeBytes(path, bytes);
        QFile::setPermissions(path, mode);
        return path;
    }
    Status copy(const QString& entry) {
        return copyVersionUpEntry(medium.path(), installed.path(), entry);
    }
    QString installedFile(const QString& name) const { return installed.filePath(name); }

    // Members are built before the constructor body runs, so both folders exist when it writes.
    // Both are removed with the object.
    QTemporaryDir medium, installed;
};

// kReadWrite gives the owner read and write and everyone else read. kExecutable adds execute for
// owner, group and others.
constexpr auto kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr auto kExecutable =
    kReadWrite | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

// The medium's mode is carried over, except that the Kivora and Koushin programs get execute bits
// even without them. The read-only manual is installed with the owner able to write it.
TEST(VersionUpEntry, AFileKeepsItsModeFromTheMediumAndProgramsAreAlwaysExecutable) {
    VersionUpFolders f;
    f.onMedium(u"README"_s, "read me", kReadWrite);
    f.onMedium(u"tool.sh"_s, "#!/bin/sh\n", kExecutable);
    f.onMedium(u"Kivora"_s, "new kivora"); // unpacked from a zip: no executable bit
    f.onMedium(u"Koushin"_s, "new koushin");
    f.onMedium(u"Kivora_manual.pdf"_s, "%PDF", QFileDevice::ReadOwner); // read-only on a disc
    for (const QString& entry :
         {u"README"_s, u"tool.sh"_s, u"Kivora"_s, u"Koushin"_s, u"Kivora_manual.pdf"_s})
        ASSERT_TRUE(f.copy(entry).ok()) << entry.toStdString();

    EXPECT_FALSE(isExecutable(f.installedFile(u"README"_s)));
    EXPECT_TRUE(isExecutable(f.installedFile(u"tool.sh"_s)));
    EXPECT_TRUE(isExecutable(f.installedFile(u"Kivora"_s)));
    EXPECT_TRUE(isExecutable(f.installedFile(u"Koushin"_s)));
    EXPECT_FALSE(isExecutable(f.installedFile(u"Kivora_manual.pdf"_s)));
    // The owner can still replace or remove what was installed.
    EXPECT_TRUE(QFileInfo(f.installedFile(u"Kivora_manual.pdf"_s))
                    .permissions()
                    .testFlag(QFileDevice::WriteOwner));
}

// Entries match files on the medium and in the installed folder regardless of letter case.
// "DATA\\zip1.tbl" resolves to Data/Zip1.Tbl.
TEST(VersionUpEntry, EntriesMatchFilesWithoutRegardToLetterCase) {
    VersionUpFolders f;
    f.onMedium(u"Kivora"_s, "new kivora");
    f.onMedium(u"Data/Zip1.Tbl"_s, "1000001,new\r\n");
    f.onMedium(u"Guide.txt"_s, "guide");

    ASSERT_TRUE(f.copy(u"kivora"_s).ok());
    ASSERT_TRUE(f.copy(u"DATA\\zip1.tbl"_s).ok());
    ASSERT_TRUE(f.copy(u"GUIDE.TXT"_s).ok());
    // The installed files are replaced under their own names; nothing is added beside them.
    EXPECT_EQ(readBytes(f.installedFile(u"Kivora"_s)), "new kivora");
    EXPECT_TRUE(isExecutable(f.installedFile(u"Kivora"_s)));
    EXPECT_EQ(readBytes(f.installedFile(u"Data/Zip1.Tbl"_s)), "1000001,new\r\n");
    // A new file gets the name it has on the medium.
    EXPECT_EQ(readBytes(f.installedFile(u"Guide.txt"_s)), "guide");
    // Replacing under the installed name means no second "kivora" or "zip1.tbl" appears beside the
    // originals.
    EXPECT_EQ(QDir(f.installed.path()).entryList(QDir::Files),
              (QStringList{u"Guide.txt"_s, u"Kivora"_s, u"Size.ini"_s}));
    EXPECT_EQ(QDir(f.installedFile(u"Data"_s)).entryList(QDir::Files),
              (QStringList{u"User.Tbl"_s, u"Zip1.Tbl"_s}));
}

TEST(VersionUpEntry, TheUsersDataAndSettingsAreNeverReplaced) {
    VersionUpFolders f;
    // A second data base inside the installed folder, named by Size.ini.
    writeBytes(f.installedFile(u"Size.ini"_s),
               "[DATA]\r\nPATH=" + QFile::encodeName(f.installedFile(u"Kaisha/"_s)) + "\r\n");
    const QByteArray settings = readBytes(f.installedFile(u"Size.ini"_s));
    writeBytes(f.installedFile(u"Kaisha/Data/Kivo.dat"_s), "schedule");
    for (const QString& folder : {u"Bkup"_s, u"BkupSystem"_s})
        QDir(f.installed.path()).mkpath(folder);

    // Refused entries are Size.ini in any case, user data under Data (including Zip9.Tbl, past the
    // eight postal tables), both backup folders, the second data folder and start.sys. Each is
    // refused with UserFileRefused.
    const QString refused[] = {
        u"Size.ini"_s,
        u"size.INI"_s,
        u"Data/User.Tbl"_s,
        u"data\\user.tbl"_s,
        u"Data/Kivo.dat"_s,
        u"Data/User_A1.Dat"_s,
        u"Data/A1_Memo_20240501_1030001.dat"_s,
        u"Data/Seko157.dll"_s,
        u"Data/Zip9.Tbl"_s,
        u"Bkup/User.Tbl"_s,
        u"BkupSystem/User.Tbl"_s,
        u"Kaisha/Data/Kivo.dat"_s,
        u"start.sys"_s,
    };
    for (const QString& entry : refused) {
        // The medium copy is written under the slash form, so a refusal cannot be mistaken for
        // NotFound.
        f.onMedium(QString(entry).replace(u'\\', u'/'), "from the medium");
        const Status copied = f.copy(entry);
        ASSERT_FALSE(copied.ok()) << entry.toStdString();
        EXPECT_EQ(copied.cause(), Cause::UserFileRefused) << entry.toStdString();
    }
    EXPECT_EQ(readBytes(f.installedFile(u"Size.ini"_s)), settings);
    EXPECT_EQ(readBytes(f.installedFile(u"Data/User.Tbl"_s)), "A1,山田\r\n");
    EXPECT_EQ(readBytes(f.installedFile(u"Kaisha/Data/Kivo.dat"_s)), "schedule");
    // Refused entries with no installed counterpart were not created either.
    EXPECT_FALSE(QFileInfo::exists(f.installedFile(u"Data/Seko157.dll"_s)));
    EXPECT_FALSE(QFileInfo::exists(f.installedFile(u"Bkup/User.Tbl"_s)));

    // What a version-up is for still goes through: programs, the manual, the postal tables.
    for (const QString& entry :
         {u"Kivora"_s, u"Kivora_manual.pdf"_s, u"Data/Zip1.Tbl"_s, u"data/zip8.tbl"_s}) {
        f.onMedium(QString(entry), "new");
        EXPECT_TRUE(f.copy(entry).ok()) << entry.toStdString();
    }
    EXPECT_EQ(readBytes(f.installedFile(u"Data/Zip1.Tbl"_s)), "new");
}

// A path of a million characters and a 5000-character detail are cut in the middle with "…". Both
// ends survive, and the whole message stays under 1000 characters. The message opens with the text
// for its cause.
TEST(FailureMessage, LongPathsAndDetailsAreCutInTheMiddle) {
    const QString folder = u"/home/u/"_s + QString(1'000'000, u'x');
    const QString message =
        failureMessage(fail(Cause::OutsideFolder, folder + u"/最後.txt"_s, QString(5000, u'd')));
    EXPECT_LT(message.size(), 1000);
    EXPECT_TRUE(message.contains(u"/home/u/xxx"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"xxx/最後.txt"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u'…'));
    EXPECT_TRUE(message.startsWith(u"インストール先フォルダの外を指すため"_s));

    // Ordinary paths stay whole, and a cut never splits a character outside the BMP.
    const QString ordinary = u"/home/u/Kivorasys/Data/User.Tbl"_s;
    // A path of ordinary length is never cut.
    EXPECT_TRUE(failureMessage(fail(Cause::NotFound, ordinary)).contains(ordinary));
    // Each placeholder high surrogate is replaced by the full emoji, giving 400 emoji in 800
    // UTF-16 units, long enough to be cut.
    const QString emoji = QString(400, QChar(0xD83D)).replace(QChar(0xD83D), u"😀"_s);
    const QString cut = failureMessage(fail(Cause::NotFound, emoji));
    // Every surrogate must have its partner next to it, so the cut fell between characters, never
    // inside one.
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (cut[i].isHighSurrogate()) {
            EXPECT_TRUE(i + 1 < cut.size() && cut[i + 1].isLowSurrogate()) << i;
        }
        if (cut[i].isLowSurrogate()) {
            EXPECT_TRUE(i > 0 && cut[i - 1].isHighSurrogate()) << i;
        }
    }
}

// With 5000 failures, the message names only the first 20 and gives the remaining 4980 as a count
// (5000 − 20). It opens with the heading and CR LF and stays under 5000 characters.
TEST(UnfinishedCopies, AMessageForThousandsOfFailuresNamesTheFirstAndCountsTheRest) {
    QList<Failure> failures;
    for (int i = 0; i < 5000; ++i)
        failures.append(fail(Cause::NotFound, u"/medium/file%1"_s.arg(i)));
    const QString message = unfinishedCopiesMessage(u"見出し"_s, failures);
    EXPECT_TRUE(message.startsWith(u"見出し\r\n"_s));
    EXPECT_TRUE(message.contains(u"/medium/file0"_s));
    EXPECT_FALSE(message.contains(u"/medium/file4999"_s));
    EXPECT_TRUE(message.contains(u"4980"_s)) << message.toStdString(); // the ones not named
    EXPECT_LT(message.size(), 5000);
}
