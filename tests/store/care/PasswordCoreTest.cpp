// The password lock without a window: the rule, register/change/remove, the hash, the
// old scattered form and its migration, and writes that fail.
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/care/Password.h"
#include "store/files/IniFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The old form built by hand: key positions 5, 7, 15, 18 hold p1, pL, p(L-1), p2 among
// fillers; the file holds the count of middle characters, a filler, then each middle
// character followed by a filler.
QString legacyKey(const QString& p) {
    // Builds the scattered key from the first two and last two characters, so the password needs
    // at least four characters. For "abc123" (l = 6) it gives "abcdae3fghijkl2mnbopq", with 'a',
    // '3', '2' and 'b' at positions 5, 7, 15 and 18.
    const qsizetype l = p.size();
    return QStringLiteral("abcd") + p[0] + u'e' + p[l - 1] + QStringLiteral("fghijkl") + p[l - 2] +
           QStringLiteral("mn") + p[1] + QStringLiteral("opq");
}
// mid(2, size - 4) drops two characters at each end. For "abc123" the middle is "c1" and the text
// is "2zcy1y". For "Kz9_mQ2p" it is "4z9y_ymyQy".
QString legacyFile(const QString& p) {
    const QString middle = p.mid(2, p.size() - 4);
    QString text = QString::number(middle.size()) + u'z';
    for (const QChar c : middle)
        text += QString(c) + u'y';
    return text;
}

// Each test gets a fresh TestEnv, and `settings` is the in-memory copy that the calls under test
// read and update. Tests compare it with what was written to disk.
class PasswordLock : public ::testing::Test {
protected:
    // An ASSERT in a void helper returns only from the helper, not from the test. The test then
    // goes on against whatever was written before the failure.
    void lockWithHashOf(const QString& password) {
        settings.PassSw = QStringLiteral("1");
        settings.PassKey = hashPassword(password);
        IniFile ini(iniPath());
        ASSERT_TRUE(succeeded(writePassword(ini, settings)));
    }
    // Both halves are needed: the key in the settings file and the companion file in the app
    // folder holding the middle characters. Without the file, the old form cannot be matched.
    void lockWithLegacy(const QString& password) {
        settings.PassSw = QStringLiteral("1");
        settings.PassKey = legacyKey(password);
        IniFile ini(iniPath());
        ASSERT_TRUE(succeeded(writePassword(ini, settings)));
        env.writeFile(env.appFolder() + QStringLiteral("Seko157.dll"),
                      legacyFile(password).toLatin1());
    }
    // Later checks such as settings.PassKey == storedKey() depend on this call updating the
    // fixture's `settings` as well as the file.
    PasswordOutcome apply(const PasswordRequest& request) {
        return applyPasswordRequest(settings, iniPath(), env.appFolder(), request);
    }
    QString iniPath() const { return env.state.SizeIniPath; }
    // Reads the file again on each call, so it shows what reached disk, not the in-memory copy. It
    // returns an empty string when the entry is absent.
    QString storedKey() const {
        return IniFile(iniPath()).readString(QStringLiteral("PASS"), QStringLiteral("KEY"), {});
    }
    QString storedSwitch() const {
        return IniFile(iniPath()).readString(QStringLiteral("PASS"), QStringLiteral("SW"), {});
    }
    // Depends on legacyPasswordFilePath returning an empty path when no companion file is found.
    // The lower-case test shows that it finds the name in either case.
    bool passwordFileExists() const { return !legacyPasswordFilePath(env.appFolder()).isEmpty(); }

    TestEnv env;
    SizeSettings settings;
};

// The cases cover both sides of each bound (5 and 9 characters refused, 6 and 8 accepted). They
// show that a space counts as printable while a tab, full-width, accented or non-Latin characters
// do not, and that a null QString is refused.
TEST(PasswordRule, SixToEightPrintableAsciiCharacters) {
    struct Case {
        QString password;
        bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("abc12"), false},        {QStringLiteral("abc123"), true},
        {QStringLiteral("Ab3$%&*9"), true},      {QStringLiteral("abcdefghi"), false},
        {QStringLiteral("ab c12"), true},        {QStringLiteral("ａｂｃ１２３"), false},
        {QStringLiteral("abcé12"), false},       {QStringLiteral("abc12\t"), false},
        {QStringLiteral("パスワード12"), false}, {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptablePassword(c.password), c.accepted) << c.password.toStdString();
    EXPECT_EQ(passwordRuleMessage(),
              QStringLiteral("パスワードは、半角英数字・記号で6桁から8桁以内で設定して下さい"));
}

// With no password set, both flags false and an empty current password register the new one.
TEST_F(PasswordLock, RegisterStoresOnlyASaltedHash) {
    const PasswordOutcome outcome = apply({false, false, QString(), QStringLiteral("Secr3t!")});
    ASSERT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(storedSwitch(), u"1");
    const QString key = storedKey();
    // "$argon2id$" is the start of an Argon2id hash in the PHC string form, so the key is a
    // self-describing hash string.
    EXPECT_TRUE(key.startsWith(QStringLiteral("$argon2id$"))) << key.toStdString();
    EXPECT_FALSE(key.contains(QStringLiteral("Secr3t")));
    EXPECT_EQ(settings.PassKey, key);
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("Secr3t!")));
    EXPECT_FALSE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("secr3t!")));
    EXPECT_FALSE(passwordFileExists());
    // Salted: the same password hashes differently each time.
    EXPECT_NE(hashPassword(QStringLiteral("Secr3t!")), key);
    // The raw bytes are searched so the plain password appears nowhere in the file, not only
    // outside the KEY entry.
    const QByteArray ini = env.readFile(iniPath());
    EXPECT_FALSE(ini.contains("Secr3t"));
}

// The cases show which check wins. The length rule is refused even with a correct current
// password, choosing both or neither comes next, and the current password is checked before "same
// as current". That last one can only be reached once the current password matched.
TEST_F(PasswordLock, RequestsAreRefusedInTheirOrderAndChangeNothing) {
    lockWithHashOf(QStringLiteral("abc123"));
    // A byte snapshot is taken so each refusal can be shown to leave the settings file exactly as
    // it was.
    const QByteArray before = env.readFile(iniPath());
    struct Case {
        PasswordRequest request;
        RefusalReason expected;
    };
    const Case cases[] = {
        {{true, false, QStringLiteral("abc123"), QStringLiteral("abc12")},
         RefusalReason::PasswordRule},
        {{true, false, QStringLiteral("abc123"), QStringLiteral("abcdefghi")},
         RefusalReason::PasswordRule},
        {{true, true, QStringLiteral("abc123"), QStringLiteral("xyz789")},
         RefusalReason::PasswordChooseOne},
        {{false, false, QStringLiteral("abc123"), QStringLiteral("xyz789")},
         RefusalReason::PasswordChooseOne},
        {{true, false, QStringLiteral("ABC123"), QStringLiteral("xyz789")},
         RefusalReason::PasswordWrongCurrent},
        {{false, true, QStringLiteral("wrong1"), QString()}, RefusalReason::PasswordWrongCurrent},
        {{true, false, QStringLiteral("abc123"), QStringLiteral("abc123")},
         RefusalReason::PasswordSameAsCurrent},
    };
    for (const Case& c : cases) {
        const PasswordOutcome outcome = apply(c.request);
        // Streaming int(c.expected) names the failing case. The ASSERT stops the loop at the first
        // request that was not refused.
        ASSERT_TRUE(outcome.refusal) << int(c.expected);
        EXPECT_EQ(outcome.refusal->reason, c.expected) << int(c.expected);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(env.readFile(iniPath()), before);
    }
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::PasswordChooseOne}),
              QStringLiteral("パスワードの変更か削除、どちらか一方を選択して下さい"));
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::PasswordWrongCurrent}),
              QStringLiteral("現在のパスワードが違います。"));
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::PasswordSameAsCurrent}),
              QStringLiteral("新しいパスワードが現在のパスワードと同一です"));
}

TEST_F(PasswordLock, ChangeAndRemove) {
    lockWithHashOf(QStringLiteral("abc123"));
    ASSERT_TRUE(apply({true, false, QStringLiteral("abc123"), QStringLiteral("new4567")}).changed);
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("new4567")));
    EXPECT_FALSE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("abc123")));
    EXPECT_EQ(storedSwitch(), u"1");

    // Removal needs only the current password; the new field may be empty.
    ASSERT_TRUE(apply({false, true, QStringLiteral("new4567"), QString()}).changed);
    // Removal writes the switch as "0", empties the key on disk and updates the in-memory switch
    // too.
    EXPECT_EQ(storedSwitch(), u"0");
    EXPECT_TRUE(storedKey().isEmpty());
    EXPECT_EQ(settings.PassSw, u"0");
}

// The wrong guess differs only in its last character, which lives in the key rather than in the
// file. Matching must therefore compare the key characters as well as the middle.
TEST_F(PasswordLock, LegacyPasswordIsAcceptedAndReplacedByItsHash) {
    lockWithLegacy(QStringLiteral("Kz9_mQ2p"));
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("Kz9_mQ2p")));
    EXPECT_FALSE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("Kz9_mQ2q")));

    // Migration with the right password replaces the scattered key with its hash and deletes the
    // companion file. From then on the hash alone verifies the password.
    ASSERT_TRUE(
        migrateLegacyPassword(settings, iniPath(), env.appFolder(), QStringLiteral("Kz9_mQ2p"))
            .ok());
    EXPECT_FALSE(passwordFileExists());
    EXPECT_EQ(storedSwitch(), u"1");
    EXPECT_TRUE(isPasswordHash(storedKey()));
    EXPECT_FALSE(storedKey().contains(QStringLiteral("Kz9_mQ2p")));
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("Kz9_mQ2p")));
}

// With six characters the file holds only two middle characters. The rename to a lower-case name
// checks that the lookup does not depend on the case of the name.
TEST_F(PasswordLock, LegacyPasswordOfSixCharactersWithALowerCaseFileName) {
    lockWithLegacy(QStringLiteral("abc123"));
    QFile::rename(env.appFolder() + QStringLiteral("Seko157.dll"),
                  env.appFolder() + QStringLiteral("seko157.dll"));
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("abc123")));
    // Changing a legacy password checks the current one in the old form, then removes the file.
    ASSERT_TRUE(apply({true, false, QStringLiteral("abc123"), QStringLiteral("zzz999")}).changed);
    EXPECT_FALSE(passwordFileExists());
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("zzz999")));
}

TEST_F(PasswordLock, FailedSettingsWriteKeepsTheOldState) {
    lockWithLegacy(QStringLiteral("abc123"));
    const SizeSettings before = settings;
    // Size.ini's place taken by a folder: the settings file cannot be replaced.
    QFile::remove(iniPath());
    QDir().mkpath(iniPath());
    // The removal reports WriteFailed and leaves the in-memory switch and key as they were. The
    // companion file must survive, because the unchanged key still needs it to match.
    const PasswordOutcome removal = apply({false, true, QStringLiteral("abc123"), QString()});
    EXPECT_FALSE(removal.changed);
    ASSERT_TRUE(removal.failure);
    EXPECT_EQ(removal.failure->cause, Cause::WriteFailed);
    EXPECT_EQ(settings.PassSw, before.PassSw);
    EXPECT_EQ(settings.PassKey, before.PassKey);
    EXPECT_TRUE(passwordFileExists());

    // A change fails the same way: the file stays and the old password still matches.
    const PasswordOutcome change =
        apply({true, false, QStringLiteral("abc123"), QStringLiteral("xyz789")});
    EXPECT_FALSE(change.changed);
    EXPECT_TRUE(passwordFileExists());
    EXPECT_TRUE(matchesStoredPassword(settings, env.appFolder(), QStringLiteral("abc123")));

    // Migration also reports failure and keeps the scattered key and its file, so the old form
    // stays usable.
    EXPECT_FALSE(
        migrateLegacyPassword(settings, iniPath(), env.appFolder(), QStringLiteral("abc123")).ok());
    EXPECT_EQ(settings.PassKey, before.PassKey);
    EXPECT_TRUE(passwordFileExists());
}

} // namespace
