// The ledger document window run unattended offscreen, and the history editor's 台帳 button.
#include "QueryDriver.h"
#include "Readers.h"
#include "TestEnv.h"
#include "ledger/Sub_UserLog.h"
#include "queries/DaichoUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

class DaichoForm : public ::testing::Test {
public:
    // Fixes the clock at 2024/03/05 09:07:02 and points DocumentsFolder at a home/Documents folder
    // that does not yet exist, so each run has to create it.
    void SetUp() override {
        env.clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        env.state.DocumentsFolder = env.appFolder() + u"home/Documents/"_s;
        // The customer name contains a slash. In expectedPath it appears with an underscore:
        // 有限会社A/B設備 becomes 有限会社A_B設備.
        customer = UserRow::fromLine(
            u"C001,有限会社A/B設備,ﾕｳｹﾞﾝｶﾞｲｼｬ,100-0001,東京都千代田区1-1,03-1111-2222,,20240301"_s);
        env.writeLines(u"Zairyo.Tbl"_s, {u"Z01,フィルター,,,,,,,,"_s});
        env.state.settings.SekoWord = u"施工"_s;
    }
    // With setStartDelay(0) the work starts at once; exec returns when the form is done, and only
    // then is documentPath read.
    void run(QVector<LedgerSchedule> schedules, QVector<UserLogRow> entries) {
        TDaichoForm form(env.context, customer, std::move(schedules), std::move(entries));
        form.setStartDelay(0);
        form.exec();
        documentPath = form.documentPath();
    }
    QString expectedPath() const {
        // The name is 顧客台帳_, the adjusted customer name, _, then the clock as yyyyMMddhhmmss:
        // 2024/03/05 09:07:02 gives 20240305090702.
        return env.state.DocumentsFolder + u"顧客台帳_有限会社A_B設備_20240305090702.docx"_s;
    }
    TestEnv env;
    UserRow customer;
    QString documentPath; // the path the last run wrote to
};

TEST_F(DaichoForm, WritesTheLedgerUnderASafeNameInANewDocumentsFolder) {
    // This memo file's line is expected as the （内容） paragraph of the history cell.
    env.writeLines(u"C001_Memo_20240301_0900001.dat"_s, {u"フィルター交換"_s});
    run({{u"2024/09/01"_s, u"点検"_s}},
        {UserLogRow::fromLine(
            u"20240301_090000,2024/03/01,点検,エアコン点検,S01,Z01,AB-1,,,,,,,,,1,2024/09/01,点検,佐藤"_s)});

    EXPECT_EQ(documentPath, expectedPath());
    ASSERT_TRUE(QFileInfo::exists(expectedPath()));
    EXPECT_EQ(env.dialogs.lastKind(), u"message"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"顧客台帳が作成できました。\r\n"_s + expectedPath());

    const QJsonObject doc = readDocument(expectedPath());
    ASSERT_FALSE(doc.contains(u"error"_s)) << doc[u"error"_s].toString().toStdString();
    const QJsonArray rows = doc[u"tables"_s].toArray()[0].toObject()[u"rows"_s].toArray();
    // The ledger table has four rows; rows 0, 1 and 3 are checked below.
    ASSERT_EQ(rows.size(), 4);
    auto paragraphs = [&rows](int r, int c) {
        QStringList out;
        for (const QJsonValue& p : rows[r].toArray()[c].toObject()[u"paragraphs"_s].toArray())
            out.append(p.toString());
        return out;
    };
    EXPECT_EQ(paragraphs(0, 1),
              (QStringList{u"ﾕｳｹﾞﾝｶﾞｲｼｬ"_s, u"有限会社A/B設備　(C001) "_s, u"〒100-0001"_s,
                           u"東京都千代田区1-1"_s, u"03-1111-2222"_s}));
    EXPECT_EQ(paragraphs(1, 1), QStringList{u"（次回予定日）　2024/09/01　（内容）　点検"_s});
    EXPECT_EQ(paragraphs(3, 0),
              (QStringList{u"2024/03/01"_s, u"点検"_s, u"（担当者）"_s, u"佐藤"_s}));
    // Z01 is looked up in Zairyo.Tbl, so the part paragraph shows its name フィルター after the number.
    EXPECT_EQ(paragraphs(3, 1),
              (QStringList{u"（施工名）　　エアコン点検　（S01）"_s, u"（内容）"_s,
                           u"フィルター交換"_s, u""_s, u"（次回予定日）2024/09/01　(内容）点検"_s,
                           u"（部品番号）　Z01　フィルター"_s, u"（型番・製造番号）AB-1"_s}));
}

TEST_F(DaichoForm, EveryProgressTextIsPaintedInItsOrder) {
    TDaichoForm form(env.context, customer, {}, {});
    form.setStartDelay(0);
    // PaintedTexts records the texts Lbl_Msg actually painted; empty texts are dropped before
    // comparing the sequence.
    PaintedTexts painted(form.findChild<QLabel*>(u"Lbl_Msg"_s));
    form.exec();
    ASSERT_TRUE(QFileInfo::exists(expectedPath()));
    QStringList shown = painted.texts;
    shown.removeAll(QString());
    EXPECT_EQ(shown, (QStringList{u"Word 顧客台帳を作成中です。"_s,
                                  u"Ｗｏｒｄのヘッダーとフッターを設定しています。"_s,
                                  u"Ｗｏｒｄのヘッダーに輪郭線を設定しています。"_s,
                                  u"Ｗｏｒｄのフッターにページ番号を設定しています。"_s,
                                  u"Word文書を保存しています。"_s, u"Word文書を閉じています。"_s}));
}

TEST_F(DaichoForm, AFolderThatCannotBeMadeIsReportedAndNoDocumentExists) {
    // A plain file standing where the home folder should go makes folder creation fail.
    env.writeFile(env.appFolder() + u"home"_s, "a file where the home folder should be");
    run({}, {});
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(env.dialogs.lastText().startsWith(u"フォルダを作成できません。"_s));
    // documentPath still names the intended file even though nothing was written.
    EXPECT_FALSE(documentPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(documentPath));
}

TEST_F(DaichoForm, HistoryEditorOpensTheDocumentItWrote) {
    // The 台帳 button names the document after UserName, which is why 山田太郎 appears in the written
    // path.
    customer.UserName = u"山田太郎"_s;
    env.writeLines(
        u"User_C001.Dat"_s,
        {u"20240301_090000,2024/03/01,点検,エアコン点検,S01,,,,,,,,,,,0,2024/03/01,,佐藤"_s});
    TSub_UserLogForm editor(env.context, customer);
    editor.show();
    auto* button = editor.findChild<QPushButton*>(u"SpeedB_Word"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    const QString written = env.state.DocumentsFolder + u"顧客台帳_山田太郎_20240305090702.docx"_s;
    EXPECT_TRUE(QFileInfo::exists(written));
    // Exactly one launcher call is expected: opening the file just written.
    EXPECT_EQ(env.launcher.calls, QStringList{u"open:"_s + written});
    const QJsonObject doc = readDocument(written);
    const QJsonArray rows = doc[u"tables"_s].toArray()[0].toObject()[u"rows"_s].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].toArray()[0].toObject()[u"paragraphs"_s].toArray()[0].toString(),
              u"2024/03/01"_s);
}

// When the ledger cannot be written, the editor shows an error, launches nothing and stays open.
TEST_F(DaichoForm, HistoryEditorOpensNothingWhenTheLedgerCouldNotBeWritten) {
    env.writeFile(env.appFolder() + u"home"_s, "a file where the home folder should be");
    TSub_UserLogForm editor(env.context, customer);
    editor.show();
    QTest::mouseClick(editor.findChild<QPushButton*>(u"SpeedB_Word"_s), Qt::LeftButton);
    EXPECT_TRUE(env.launcher.calls.isEmpty());
    ASSERT_FALSE(env.dialogs.boxes.isEmpty());
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(editor.isVisible());
}

} // namespace
