#include "InstallSupport.h"
#include "TestEnv.h"

#include "koushin/KoushinUnit.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// An installed folder recorded in Setup.ini, and a version-up medium beside it.
class VersionUpRun {
public:
    VersionUpRun() {
        installed = home.path(u"Kivorasys/"_s);
        medium = home.path(u"medium/"_s);
        record = home.path(u".config/KivoraSetup/Setup.ini"_s);
        putFile(installed + u"Kivora"_s, "old kivora");
        putFile(installed + u"Data/Zip1.Tbl"_s, "old table\r\n");
        putFile(installed + u"Data/User.Tbl"_s, "A1,山田\r\n");
        putFile(medium + u"Kivora"_s, "new kivora"); // no executable bit on the medium
        putFile(medium + u"Data/Zip1.Tbl"_s, "1000001,new\r\n");
        putFile(record, "[SETUP]\r\nPATH=" + installed.toUtf8() + "\r\nDATE=20240501\r\n");
    }
    void list(const QByteArray& bytes) { putFile(medium + u"Koushin.Lst"_s, bytes); }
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
    VersionUpRun r;
    EXPECT_TRUE(r.run());
    EXPECT_EQ(
        r.dialogs.texts(),
        QStringList{u"バージョンアップ情報が見つかりませんでした。\r\n販売店迄ご確認下さい。"_s});
    EXPECT_EQ(r.dialogs.lastKind(), u"情報"_s);
}

TEST(Koushin, AnEmptyListCopiesNothingAndCompletes) {
    VersionUpRun r;
    r.list("");
    EXPECT_TRUE(r.run());
    EXPECT_EQ(r.dialogs.texts(), QStringList{kComplete});
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "old kivora");
}

TEST(Koushin, AListMadeOnWindowsReplacesProgramsAndTables) {
    VersionUpRun r;
    r.list("Kivora\r\nData\\Zip1.Tbl\r\n");
    EXPECT_TRUE(r.run());
    EXPECT_EQ(r.dialogs.texts(), QStringList{kComplete});
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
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
    r.list("../x\r\n" + QFile::encodeName(outside) + "/x\r\na/../../x\r\nKivora\r\n..\\x\r\n");
    EXPECT_TRUE(r.run());

    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    EXPECT_EQ(r.dialogs.lastKind(), u"エラー"_s);
    const QString text = r.dialogs.lastText();
    EXPECT_FALSE(text.contains(u"完了"_s));
    for (const QString& entry : {u"../x"_s, outside + u"/x"_s, u"a/../../x"_s, u"..\\x"_s})
        EXPECT_TRUE(text.contains(entry)) << entry.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    EXPECT_EQ(fileBytes(r.home.path(u"x"_s)), "hostile");
    EXPECT_EQ(fileBytes(outside + u"/x"_s), "outside");
    EXPECT_EQ(QDir(r.home.dir.path()).entryList({u"x*"_s}, QDir::Files), QStringList{u"x"_s});
}

TEST(Koushin, AMissingSourceIsNamedAndNothingIsCalledComplete) {
    VersionUpRun r;
    r.list("Koushin\r\nKivora\r\nData/Zip9.Tbl\r\n");
    EXPECT_TRUE(r.run());
    ASSERT_EQ(r.dialogs.boxes.size(), 1);
    const QString text = r.dialogs.lastText();
    EXPECT_TRUE(text.contains(r.medium + u"Koushin"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(r.medium + u"Data/Zip9.Tbl"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(kComplete));
    EXPECT_EQ(fileBytes(r.installed + u"Kivora"_s), "new kivora");
    EXPECT_FALSE(QFileInfo::exists(r.installed + u"Koushin"_s));
}

TEST(Koushin, WaitsUntilKivoraIsClosedAndCopiesNothingWhenTheUserGivesUp) {
    VersionUpRun r;
    r.list("Kivora\r\n");
    FileLock running; // Kivora holds start.sys while it runs
    ASSERT_TRUE(running.tryLock(r.installed + u"start.sys"_s));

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
    VersionUpRun again;
    again.list("Kivora\r\n");
    EXPECT_TRUE(again.run());
    EXPECT_EQ(again.dialogs.texts(), QStringList{kComplete});
    // While it copies, Kivora cannot start: Koushin holds start.sys; afterwards it is free.
    EXPECT_TRUE(running.tryLock(again.installed + u"start.sys"_s));
}
