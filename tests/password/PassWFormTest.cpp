// The password window and the gate driven offscreen.
#include "DialogDriver.h"
#include "TestEnv.h"
#include "password/PassGUnit.h"
#include "password/PassWUnit.h"
#include "store/care/Password.h"
#include "store/files/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The fixture finds widgets by object name, types text as key presses, presses SpeedB_New, and
// reads PASS values back from the Size.ini on disk.
class PassWindow : public ::testing::Test {
protected:
    template <typename T> T* child(QWidget& form, const char* name) {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    // The field is cleared first because keyClicks adds to whatever the field already holds.
    void setText(QWidget& form, const char* name, const QString& text) {
        auto* edit = child<QLineEdit>(form, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void apply(QWidget& form) {
        QTest::mouseClick(child<QPushButton>(form, "SpeedB_New"), Qt::LeftButton);
    }
    // Reads through env.state.SizeIniPath, so the checks see what was saved rather than what the
    // form holds; an absent key reads as the empty default.
    QString stored(const char* key) const {
        return IniFile(env.state.SizeIniPath)
            .readString(QStringLiteral("PASS"), QString::fromLatin1(key), {});
    }
    TestEnv env;
};

// With no lock set, the check and current-password widgets stay hidden and the new password is
// limited to 8 characters.
TEST_F(PassWindow, LockOffShowsOnlyTheNewPasswordAndRegisters) {
    TPassWForm form(env.context);
    form.show();
    for (const char* hidden : {"CheckB_Upd", "CheckB_Del", "Edt_Pass", "Label1"})
        EXPECT_FALSE(child<QWidget>(form, hidden)->isVisible()) << hidden;
    EXPECT_EQ(child<QLineEdit>(form, "Edt_New")->maxLength(), 8);

    // "abc12" draws passwordRuleMessage and leaves SW unwritten. "Abc123" is accepted, stores SW=1
    // with a hashed KEY and accepts the dialog.
    setText(form, "Edt_New", QStringLiteral("abc12"));
    apply(form);
    EXPECT_EQ(env.dialogs.lastText(), passwordRuleMessage());
    EXPECT_TRUE(stored("SW").isEmpty());

    setText(form, "Edt_New", QStringLiteral("Abc123"));
    apply(form);
    EXPECT_EQ(form.outcome(), TPassWForm::Outcome::Reset);
    EXPECT_EQ(stored("SW"), u"1");
    EXPECT_TRUE(verifyPasswordHash(stored("KEY"), QStringLiteral("Abc123")));
    // Registering through a hash leaves no Seko157.dll password file behind.
    EXPECT_FALSE(env.exists(env.appFolder() + QStringLiteral("Seko157.dll")));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PassWindow, LockOnNeedsOneChoiceAndTheCurrentPassword) {
    env.state.settings.PassSw = QStringLiteral("1");
    env.state.settings.PassKey = hashPassword(QStringLiteral("abc123"));
    TPassWForm form(env.context);
    form.show();
    EXPECT_TRUE(child<QWidget>(form, "Edt_Pass")->isVisible());
    setText(form, "Edt_Pass", QStringLiteral("abc123"));
    // Without 削除 the new password is checked first.
    apply(form);
    EXPECT_EQ(env.dialogs.lastText(), passwordRuleMessage());
    setText(form, "Edt_New", QStringLiteral("xyz789"));
    // A valid new password alone is not enough; the window also needs 変更 or 削除 chosen.
    apply(form);
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("パスワードの変更か削除、どちらか一方を選択して下さい"));
    // The new password is emptied before 削除 is checked, so the form sees the delete choice alone.
    setText(form, "Edt_New", QString());
    child<QCheckBox>(form, "CheckB_Del")->setChecked(true);
    setText(form, "Edt_Pass", QStringLiteral("abc124"));
    apply(form);
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("現在のパスワードが違います。"));
    // A wrong current password leaves the outcome Unchanged, and the window stays usable for the
    // retry that follows.
    EXPECT_EQ(form.outcome(), TPassWForm::Outcome::Unchanged);
    setText(form, "Edt_Pass", QStringLiteral("abc123"));
    apply(form);
    EXPECT_EQ(form.outcome(), TPassWForm::Outcome::Reset);
    // Deleting turns the lock off: SW becomes "0" and KEY is emptied.
    EXPECT_EQ(stored("SW"), u"0");
    EXPECT_TRUE(stored("KEY").isEmpty());
}

// An older key together with its password file opens the gate. The accepted entry rewrites KEY as
// a hash and deletes the file.
TEST_F(PassWindow, GateOpensWithALegacyPasswordAndMigratesIt) {
    env.state.settings.PassSw = QStringLiteral("1");
    env.state.settings.PassKey = passwordKeyFor(QStringLiteral("pw1234"));
    env.writeFile(env.appFolder() + QStringLiteral("Seko157.dll"),
                  passwordFileTextFor(QStringLiteral("pw1234")).toLatin1());
    whenShown<TPassGForm>([this](TPassGForm* gate) {
        QTest::keyClicks(gate->findChild<QLineEdit*>(QStringLiteral("MaskEdit1")),
                         QStringLiteral("pw1234"));
        QTest::mouseClick(gate->findChild<QPushButton*>(QStringLiteral("SpeedB_OK")),
                          Qt::LeftButton);
    });
    EXPECT_TRUE(TPassGForm::runGate(env.context, nullptr));
    EXPECT_FALSE(env.state.PasswordRefused);
    EXPECT_TRUE(isPasswordHash(stored("KEY")));
    EXPECT_FALSE(env.exists(env.appFolder() + QStringLiteral("Seko157.dll")));

    // The next start checks the hash; no password file is needed.
    env.state.PasswordRefused = true;
    whenShown<TPassGForm>([](TPassGForm* gate) {
        auto* edit = gate->findChild<QLineEdit*>(QStringLiteral("MaskEdit1"));
        QTest::keyClicks(edit, QStringLiteral("wrong1"));
        QTest::mouseClick(gate->findChild<QPushButton*>(QStringLiteral("SpeedB_OK")),
                          Qt::LeftButton);
        // The field is not cleared here between the wrong try and the right one.
        QTest::keyClicks(edit, QStringLiteral("pw1234"));
        QTest::mouseClick(gate->findChild<QPushButton*>(QStringLiteral("SpeedB_OK")),
                          Qt::LeftButton);
    });
    EXPECT_TRUE(TPassGForm::runGate(env.context, nullptr));
    EXPECT_FALSE(env.state.PasswordRefused);
    // lastText still holds the wrong-password box from the first try, because the accepted entry
    // raises no box.
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("パスワードが違います。"));
}

} // namespace
