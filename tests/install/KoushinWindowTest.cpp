/*
 * Tests the version-up program koushin::TMainForm offscreen inside a TemporaryHome. VersionUpRun
 * lays out an installed folder, a medium folder and a Setup.ini record naming the installed
 * folder. Its run() builds the form, fires its timer once and reports whether the form closed.
 * Each test writes Koushin.Lst on the medium, then checks the scripted dialog boxes and the
 * installed files. LockHolder runs a renamed flock that holds start.sys, so tests can see how the
 * form behaves while another process has the lock.
 */
#include "InstallSupport.h"
#include "TestEnv.h"

#include "koushin/KoushinUnit.h"
#include "platform/InstanceLock.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// An installed folder recorded in Setup.ini, and a version-up medium beside it.
class VersionUpRun {
public:
    // The installed folder has an old program, an old table and user data. The medium has a new
    // program and table but no User.Tbl.
    VersionUpRun() {
        installed = home.path(u"Kivorasys/"_s);
        medium = home.path(u"medium/"_s);
        record = home.path(u".config/KivoraSetup/Setup.ini"_s);
        putFile(installed + u"Kivora"_s, "old kivora");
        putFile(installed + u"Data/Zip1.Tbl"_s, "old table\r\n");
        putFile(installed + u"Data/User.Tbl"_s, "A1,山田\r\n");
        putFile(medium + u"Kivora"_s, "new kivora"); // no executable bit on the medium
        putFile(medium + u"Data/Zip1.Tbl"_s, "1000001,new\r\n");
        // PATH is the installed folder with its trailing slash.
        putFile(record, "[SETUP]\r\nPATH=" + installed.toUtf8() + "\r\nDATE=20240501\r\n");
    }
    void list(const QByteArray& bytes) { putFile(medium + u"Koushin.Lst"_s, bytes); }
    // run() returns false when the form reports it is not ready, and then nothing is shown or
    // copied. Otherwise it calls Timer1Timer directly instead of waiting for the timer, and
    // returns true when the form hid itself.
    bool run() {
        koushin::TMainForm form(dialogs, medium, record);
        if (!form.ready())
            return false;
        form.show();
        form.Timer1Timer();
        return !form.isVisible();
    }

    TemporaryHome home;
    QString installed, medium, record;
    ScriptedDialogs dialogs;
};

const QString kComplete = u"バージョンアップが完了しました。"_s;

} // namespace

TEST(Koushin, WithoutAnInstalledFolderNothingIsCopied) {
    const struct {
        const char* what;
        QByteArray record; // empty: no Setup.ini
    } cases[] = {
        {"no record", {}},
        {"no PATH", "[SETUP]\r\nDATE=20240501\r\n"},
        {"empty PATH", "[SETUP]\r\nPATH=\r\n"},
        {"PATH gone", "[SETUP]\r\nPATH=/nonexistent/Kivorasys/\r\n"},
    };
    // Each case deletes the record and writes its own, if any. Every case must stop before the
    // form is ready, with one message and the old program untouched.
    for (const auto& c : cases) {
        VersionUpRun r;
        r.list("Kivora\r\n");
        QFile::remove(r.record);
        if (!c.record.isEmpty())
            putFile(r.record, c.record);
        EXPECT_FALSE(r.run()) << c.what;
        EXPECT_EQ(r.dialogs.texts(), QStringList{u"セットアップフォルダが見つかりません"_s})
            << c.what;
        EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora") << c.what;
    }
}

TEST(Koushin, AMissingListIsReported) {
    // No Koushin.Lst on the medium gives one information box, and the form still closes.
    VersionUpRun r;
    EXPECT_TRUE(r.run());
    EXPECT_EQ(
        r.dialogs.texts(),
        QStringList{u"バージョンアップ情報が見つかりませんでした。\r\n販売店迄ご確認下さい。"_s});
    EXPECT_EQ(r.dialogs.lastKind(), u"情報"_s);
}

TEST(Koushin, AnEmptyListCopiesNothingAndCompletes) {
    VersionUpRun r;
    // An empty list is a completed run that copies nothing.
    r.list("");
    EXPECT_TRUE(r.run());
    EXPECT_EQ(r.dialogs.texts(), QStringList{kComplete});
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora");
}

TEST(Koushin, AListMadeOnWindowsReplacesProgramsAndTables) {
    VersionUpRun r;
    // Backslashes in entries are read as separators, so Data\Zip1.Tbl reaches Data/Zip1.Tbl.
    r.list("Kivora\r\nData\\Zip1.Tbl\r\n");
    EXPECT_TRUE(r.run());
    EXPECT_EQ(r.dialogs.texts(), QStringList{kComplete});
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    // Kivora gains an execute bit although the medium's copy has none, while the table gets none.
    // User.Tbl is not listed and stays as it was.
    EXPECT_TRUE(executable(r.installed + u"Kivora"_s));
    EXPECT_EQ(fileBytes(r.installed + u"Data/Zip1.Tbl"_s), "1000001,new\r\n");
    EXPECT_FALSE(executable(r.installed + u"Data/Zip1.Tbl"_s));
    EXPECT_EQ(fileBytes(r.installed + u"Data/User.Tbl"_s), "A1,山田\r\n");
}

TEST(Koushin, EntriesLeadingOutsideAreRefusedAndNamedWhileTheOthersAreCopied) {
    VersionUpRun r;
    const QString outside = r.home.path(u"outside"_s);
    QDir().mkpath(outside);
    // Sources exist wherever a hostile entry would read from, so only the refusal stops them.
    putFile(r.home.path(u"x"_s), "hostile");
    putFile(r.medium + u"a/x"_s, "hostile");
    putFile(outside + u"/x"_s, "outside");
    // The entries are ../x, an absolute path, a/../../x, Kivora and ..\x. Every one except Kivora
    // leads outside the medium or the installed folder.
    r.list("../x\r\n" + QFile::encodeName(outside) + "/x\r\na/../../x\r\nKivora\r\n..\\x\r\n");
    EXPECT_TRUE(r.run());

    // All refused entries are named in a single error box that does not claim completion, while
    // Kivora is still copied.
    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    EXPECT_EQ(r.dialogs.lastKind(), u"エラー"_s);
    const QString text = r.dialogs.lastText();
    EXPECT_FALSE(text.contains(u"完了"_s));
    for (const QString& entry : {u"../x"_s, outside + u"/x"_s, u"a/../../x"_s, u"..\\x"_s})
        EXPECT_TRUE(text.contains(entry)) << entry.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    EXPECT_EQ(fileBytes(r.home.path(u"x"_s)), "hostile");
    EXPECT_EQ(fileBytes(outside + u"/x"_s), "outside");
    // Only the one x file exists in the home folder, so no file such as a suffixed copy of x was
    // written beside it.
    EXPECT_EQ(QDir(r.home.dir.path()).entryList({u"x*"_s}, QDir::Files), QStringList{u"x"_s});
}

TEST(Koushin, AMissingSourceIsNamedAndNothingIsCalledComplete) {
    VersionUpRun r;
    // Koushin and Data/Zip8.Tbl have no source on the medium. Both are named with their full
    // medium paths in one box, and Kivora is copied anyway.
    r.list("Koushin\r\nKivora\r\nData/Zip8.Tbl\r\n");
    EXPECT_TRUE(r.run());
    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    const QString text = r.dialogs.lastText();
    EXPECT_TRUE(text.contains(r.medium + u"Koushin"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(r.medium + u"Data/Zip8.Tbl"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(kComplete));
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    EXPECT_FALSE(QFileInfo::exists(r.installed + u"Koushin"_s));
}

// A process of the given name holding the lock on path, as a running program would: a copy
// of flock(1) under that name, keeping the lock while its command (cat) waits for input.
class LockHolder {
public:
    // Running a copy of flock under the given name gives the holding process that name, which the
    // form can report. --close keeps the lock's descriptor out of cat, so the renamed flock alone
    // holds it.
    LockHolder(const QString& name, const QString& path) {
        const QString program = folder.filePath(name);
        QFile::copy(u"/usr/bin/flock"_s, program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        process.start(program, {u"--close"_s, path, u"cat"_s});
        process.waitForStarted();
        // Held once a lock of our own is refused.
        held = QTest::qWaitFor(
            [&] {
                FileLock probe;
                return !probe.tryLock(path);
            },
            10000);
    }
    ~LockHolder() { release(); }
    void release() {
        // Closing standard input ends cat. flock then exits, which releases the lock.
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }

    QTemporaryDir folder;
    QProcess process;
    bool held = false;
};

TEST(Koushin, WaitsUntilKivoraIsClosedAndCopiesNothingWhenTheUserGivesUp) {
    VersionUpRun r;
    r.list("Kivora\r\n");
    LockHolder running(u"Kivora"_s, r.installed + u"start.sys"_s); // Kivora holds start.sys
    ASSERT_TRUE(running.held);

    // After the first answer the check runs again and asks a second time, so there are three boxes
    // in all, and the old program is kept.
    r.dialogs.answers.enqueue(true);  // "closed it" (but it still runs)
    r.dialogs.answers.enqueue(false); // then gives up
    EXPECT_TRUE(r.run());
    ASSERT_EQ(r.dialogs.boxes.size(), 3);
    EXPECT_EQ(r.dialogs.boxes[0].kind, u"確認"_s);
    EXPECT_TRUE(r.dialogs.boxes[0].text.startsWith(u"Kivoraが起動しています。"_s));
    EXPECT_EQ(r.dialogs.boxes[1].kind, u"確認"_s);
    EXPECT_EQ(r.dialogs.lastText(), u"バージョンアップを中止しました。"_s);
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora");

    running.release();
    // Once the lock is released, a fresh run copies and completes.
    VersionUpRun again;
    again.list("Kivora\r\n");
    EXPECT_TRUE(again.run());
    EXPECT_EQ(again.dialogs.texts(), QStringList{kComplete});
    // While it copies, Kivora cannot start: Koushin holds start.sys; afterwards it is free.
    FileLock after;
    EXPECT_TRUE(after.tryLock(again.installed + u"start.sys"_s));
}

TEST(Koushin, SaysKivoraIsRunningOnlyWhenKivoraHoldsTheLock) {
    {
        SCOPED_TRACE("another program holds start.sys");
        VersionUpRun r;
        r.list("Kivora\r\n");
        // A lock held by another program gets a question that names that program instead of the
        // Kivora message.
        LockHolder other(u"rsync"_s, r.installed + u"start.sys"_s);
        ASSERT_TRUE(other.held);
        r.dialogs.answers.enqueue(false);
        EXPECT_TRUE(r.run());
        ASSERT_EQ(r.dialogs.boxes.size(), 2);
        EXPECT_EQ(r.dialogs.boxes[0].kind, u"確認"_s);
        EXPECT_FALSE(r.dialogs.boxes[0].text.contains(u"Kivoraが起動しています"_s))
            << r.dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(r.dialogs.boxes[0].text.contains(u"rsync"_s))
            << r.dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora");
    }
    {
        SCOPED_TRACE("start.sys cannot be opened");
        VersionUpRun r;
        r.list("Kivora\r\n");
        // A link to itself: opening it fails whoever runs the test, root included.
        ASSERT_TRUE(QFile::link(r.installed + u"start.sys"_s, r.installed + u"start.sys"_s));
        // Opening start.sys fails, which is reported once with the file's path and the stop
        // message, with no question asked.
        EXPECT_TRUE(r.run());
        ASSERT_EQ(r.dialogs.boxes.size(), 1) << r.dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(r.dialogs.lastKind(), u"エラー"_s);
        const QString text = r.dialogs.lastText();
        EXPECT_FALSE(text.contains(u"Kivoraが起動しています"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(r.installed + u"start.sys"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"バージョンアップを中止しました。"_s)) << text.toStdString();
        EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora");
    }
}

TEST(Koushin, ReplacesProgramsButRefusesTheUsersDataAndSettings) {
    VersionUpRun r;
    putFile(r.installed + u"Size.ini"_s, "[PASS]\r\nSW=1\r\nKEY=hash\r\n");
    putFile(r.medium + u"Size.ini"_s, "[PASS]\r\nSW=0\r\n");
    putFile(r.medium + u"Data/User.Tbl"_s, "Z9,見本\r\n");
    putFile(r.medium + u"README"_s, "read me",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    putFile(r.medium + u"tool.sh"_s, "#!/bin/sh\n",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Entries are matched without regard to case: kivora replaces Kivora without making a
    // lowercase file, and data\ZIP1.TBL updates Data/Zip1.Tbl.
    r.list("kivora\r\nData/User.Tbl\r\nREADME\r\nsize.ini\r\ntool.sh\r\ndata\\ZIP1.TBL\r\n");
    EXPECT_TRUE(r.run());

    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    EXPECT_EQ(r.dialogs.lastKind(), u"エラー"_s);
    const QString text = r.dialogs.lastText();
    EXPECT_FALSE(text.contains(kComplete));
    // Data/User.Tbl and Size.ini are refused and named, so the user's data and settings stay,
    // while README is copied without complaint.
    EXPECT_TRUE(text.contains(u"Data/User.Tbl"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Size.ini"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"README"_s)) << text.toStdString();
    EXPECT_EQ(fileBytes(r.installed + u"Data/User.Tbl"_s), "A1,山田\r\n");
    EXPECT_EQ(fileBytes(r.installed + u"Size.ini"_s), "[PASS]\r\nSW=1\r\nKEY=hash\r\n");

    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    // Kivora is made executable, tool.sh keeps the bit it had on the medium, and README gets none.
    EXPECT_TRUE(executable(r.installed + u"Kivora"_s));
    EXPECT_FALSE(QFileInfo::exists(r.installed + u"kivora"_s));
    EXPECT_EQ(fileBytes(r.installed + u"Data/Zip1.Tbl"_s), "1000001,new\r\n");
    EXPECT_FALSE(executable(r.installed + u"README"_s));
    EXPECT_TRUE(executable(r.installed + u"tool.sh"_s));
}

TEST(Koushin, AHugeListLineGivesShortTexts) {
    VersionUpRun r;
    // A 1 MiB entry still appears in the error text, but cut short enough that the whole text
    // stays under 2000 characters. Kivora is copied.
    const QByteArray huge(1 << 20, 'k');
    r.list(huge + "\r\nKivora\r\n");
    EXPECT_TRUE(r.run());
    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    EXPECT_LT(r.dialogs.lastText().size(), 2000);
    EXPECT_TRUE(r.dialogs.lastText().contains(u"kkkk"_s));
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
}

TEST(Koushin, ShowsAShortProgressTextForALongEntry) {
    VersionUpRun r;
    const QString entry = QString(5000, u'k');
    r.list(entry.toUtf8() + "\r\n");
    koushin::TMainForm form(r.dialogs, r.medium, r.record);
    ASSERT_TRUE(form.ready());
    form.show();
    form.Timer1Timer();
    const QLabel* label = form.findChild<QLabel*>(u"Lbl_Msg"_s);
    const QString progress = label->text();
    // The label's text must fit the label's width in pixels, keeping the start of the entry and
    // the ending phrase, so the shortening falls inside the entry.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(progress), label->width());
    EXPECT_TRUE(progress.startsWith(u"kkk"_s)) << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(u"をインストールしています。"_s)) << progress.toStdString();
}
