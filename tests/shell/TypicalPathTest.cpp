// The everyday path through the program, from the main window: a new customer, a visit
// with a next appointment, and the appointment in the main window's overview.
#include "DialogDriver.h"
#include "TestEnv.h"
#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserLog.h"
#include "ledger/Sub_UserSelUnit.h"
#include "shell/MainUnit.h"
#include "store/files/TableFile.h"
#include "widgets/RecordTableModel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Fails when the button is missing or disabled, since a click on a disabled button would do
// nothing. A failed ASSERT here ends only this helper, and the test goes on.
void clickButton(QWidget* window, const QString& name) {
    auto* button = window->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clears the edit and puts the cursor at position 0 before typing, so earlier text and cursor
// position play no part.
void typeInto(QWidget* window, const QString& name, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->clear();
    edit->home(false);
    typeText(edit, text);
}

// Key by key, so lookups that run on every key release see each character.
void typeKeys(QWidget* window, const QString& name, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->clear();
    // Each character is sent as a press and release with Key_unknown and the character as text, so
    // handlers run on every release.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Builds an app folder with a Data folder, a fixed clock and the tables this path needs, then
// creates the main window over them.
class TypicalPath : public ::testing::Test {
protected:
    void SetUp() override {
        appFolder = env.appFolder() + u"app/"_s;
        QDir().mkpath(appFolder + u"Data"_s);
        // The fixed time becomes entry key 20240501_143005 and visit date 2024/05/01 in the files
        // checked below.
        env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(14, 30, 5)));
        // Work S01 has 180 in its fifth field. The next appointment is 180 days after the visit,
        // so 2024/05/01 plus 180 days gives 2024/10/28.
        writeData(u"Sekou.Tbl"_s, {u"S01,エアコン点検,ダイキン,D-1,180,,,,,,"_s});
        writeData(u"Man.Tbl"_s, {u"佐藤"_s});
        // One postal code, whose three address parts are joined into the address the editor fills
        // in.
        writeData(u"Zip3.Tbl"_s, {u"1000005,東京都,千代田区,丸の内"_s});
        // Only KANTOU is ticked in the settings file the window reads.
        env.writeFile(appFolder + u"Size.ini"_s, "[CHIKU]\r\nKANTOU=-1\r\n");
        form = std::make_unique<TMainForm>(state, Services{env.dialogs, env.clock, env.launcher});
        // Asserted inside SetUp so a failed start skips the test body.
        ASSERT_TRUE(form->FormCreate({appFolder, env.appFolder() + u"config/KivoraSetup/"_s}));
    }

    void writeData(const QString& name, const QStringList& lines) const {
        // Data files are code page 932 with CR LF between lines.
        env.writeFile(appFolder + u"Data/"_s + name, sjis(joinLinesCrLf(lines)));
    }
    QByteArray readData(const QString& name) const {
        return env.readFile(appFolder + u"Data/"_s + name);
    }

    TestEnv env;
    MainState state;
    QString appFolder;
    std::unique_ptr<TMainForm> form;
};

TEST_F(TypicalPath, NewCustomerAndVisitShowTheNextAppointmentInTheOverview) {
    // Each whenShown is registered before the click that opens its window. The nested ones act
    // inside the customer list while it is open.
    whenShown<TSub_UserSelForm>([](TSub_UserSelForm* list) {
        whenShown<TSub_UserHedform>([](TSub_UserHedform* editor) {
            typeInto(editor, u"Edt_UserCD"_s, u"C100"_s);
            typeInto(editor, u"Edt_UserName"_s, u"新井真一"_s);
            typeInto(editor, u"Edt_Kana"_s, u"アライシンイチ"_s);
            auto* zip = editor->findChild<QLineEdit*>(u"MaskEdt_Zip"_s);
            zip->setFocus();
            zip->home(false);
            // The zip is typed key by key from the start of the field, and the typing fills the
            // address from Zip3.Tbl.
            QTest::keyClicks(zip, u"1000005"_s);
            EXPECT_EQ(editor->findChild<QLineEdit*>(u"Edt_Addrees"_s)->text(),
                      u"東京都千代田区丸の内"_s);
            typeInto(editor, u"Edt_Tel1"_s, u"03-0000-1111"_s);
            clickButton(editor, u"SpeedB_Save"_s);
        });
        clickButton(list, u"SpeedB_New"_s);

        whenShown<TSub_UserLogForm>([](TSub_UserLogForm* history) {
            history->findChild<QDateEdit*>(u"DateTimeP1"_s)->setDate(QDate(2024, 5, 1));
            typeInto(history, u"Edt_Syu"_s, u"点検"_s);
            typeInto(history, u"Edt_Man"_s, u"佐藤"_s);
            // Typed key by key, so the work-number lookup fills Edt_SName.
            typeKeys(history, u"Edt_SNO"_s, u"S01"_s);
            EXPECT_EQ(history->findChild<QLineEdit*>(u"Edt_SName"_s)->text(), u"エアコン点検"_s);
            history->findChild<QCheckBox*>(u"CheckB_Next"_s)->setChecked(true);
            // Ticking the next-visit box sets DateTimeP2 to the visit date plus S01's 180 days.
            EXPECT_EQ(history->findChild<QDateEdit*>(u"DateTimeP2"_s)->date(), QDate(2024, 10, 28));
            clickButton(history, u"SpeedB_Save"_s);
            clickButton(history, u"SpeedB_Exit"_s);
        });
        clickButton(list, u"SpeedB_Log"_s);
        clickButton(list, u"SpeedB_Exit"_s);
    });
    clickButton(form.get(), u"SpeedB_User"_s);

    // No message box of any kind may appear; on failure the texts of all boxes are printed.
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << env.dialogs.texts().join(u" | "_s).toStdString();
    const QStringList history = linesOf(appFolder + u"Data/User_C100.Dat"_s);
    ASSERT_EQ(history.size(), 1);
    // One history line: key, visit date, kind, work name and number, then the empty part fields.
    // After those come next flag 1, the next date, a title built from the work name and day count,
    // and the staff name.
    EXPECT_EQ(history[0],
              u"20240501_143005,2024/05/01,点検,エアコン点検,S01,,,,,,,,,,,1,2024/10/28,"
              u"エアコン点検 180日後予定,佐藤"_s);
    // The schedule line repeats the key, customer, next date, title and staff.
    EXPECT_EQ(readData(u"Kivo.dat"_s),
              sjis(u"20240501_143005,C100,2024/10/28,エアコン点検 180日後予定,佐藤\r\n"_s));
    // The customer line stores the zip with a hyphen and, last, the visit date, which is the first
    // eight characters of the key.
    EXPECT_EQ(readData(u"User.Tbl"_s),
              sjis(u"C100,新井真一,アライシンイチ,100-0005,東京都千代田区丸の内,03-0000-1111,,"
                   u"20240501\r\n"_s));
    // DataUpdated is 1 after the whole path.
    EXPECT_EQ(state.DataUpdated, 1);

    const RecordGridModel* overview = form->overviewModel();
    ASSERT_FALSE(overview->isEmpty());
    ASSERT_EQ(overview->rowCount(), 1);
    QStringList shown;
    // Column 0 is skipped. The rest show the schedule line together with the customer's name and
    // address.
    for (int column = 1; column < overview->columnCount(); ++column)
        shown.append(overview->text(0, column));
    EXPECT_EQ(shown, (QStringList{QString(), u"20240501_143005"_s, u"C100"_s, u"2024/10/28"_s,
                                  u"エアコン点検 180日後予定"_s, u"新井真一"_s,
                                  u"東京都千代田区丸の内"_s, u"佐藤"_s}));
}

} // namespace
