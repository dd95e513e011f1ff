// The ways out of the password gate, its damaged-file path, and the main window's close
// after a password change and while its housekeeping runs.
#include "DialogDriver.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "password/PassGUnit.h"
#include "password/PassWUnit.h"
#include "shell/MainUnit.h"
#include "store/care/Password.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Searches all descendants of the form for a push button with this object name; findChild returns
// null when no button has that name.
QPushButton* buttonOf(QWidget* form, const char* name) {
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The three ways out share one body, so each gets the same checks: runGate returns false, the gate
// was really shown, its outcome is Refused and env.state.PasswordRefused ends set.
TEST(PassGate, CancelEscapeAndTheCloseBoxAllRefuse) {
    struct Case {
        const char* what;
        std::function<void(TPassGForm*)> leave;
    };
    const Case cases[] = {
        {"Cancel",
         [](TPassGForm* gate) {
             QTest::mouseClick(buttonOf(gate, "SpeedB_Cancel"), Qt::LeftButton);
         }},
        {"Escape",
         [](TPassGForm* gate) {
             // The Escape case types the correct password before pressing Escape, so the refusal
             // holds even with the right text in the field.
             QTest::keyClicks(gate->findChild<QLineEdit*>(QStringLiteral("MaskEdit1")),
                              QStringLiteral("pw1234"));
             QTest::keyClick(gate, Qt::Key_Escape);
         }},
        {"close box", [](TPassGForm* gate) { gate->close(); }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh environment, so files, settings and recorded dialogs from one
        // case cannot carry into the next.
        TestEnv env;
        env.state.settings.PassSw = QStringLiteral("1");
        env.state.settings.PassKey = hashPassword(QStringLiteral("pw1234"));
        env.state.PasswordRefused = false; // what an earlier gate may have left
        bool shown = false;
        std::optional<TPassGForm::Outcome> outcome;
        // The callback is registered before runGate, which shows the window, and it runs while the
        // gate is on screen.
        whenShown<TPassGForm>([&](TPassGForm* gate) {
            shown = true;
            c.leave(gate);
            // If a case's action leaves the window open, closeDirectly ends it so that runGate
            // returns and the checks below still run.
            if (gate->isVisible())
                closeDirectly(gate);
            // The outcome is read inside the callback, while gate still points at a live form.
            outcome = gate->outcome();
        });
        EXPECT_FALSE(TPassGForm::runGate(env.context, nullptr)) << c.what;
        EXPECT_TRUE(shown) << c.what;
        EXPECT_EQ(outcome, TPassGForm::Outcome::Refused) << c.what;
        EXPECT_TRUE(env.state.PasswordRefused) << c.what;
    }
}

// The error box and log line appear whether the user cancels or types the right entry; only
// runGate's result and the refusal flag differ between the two passes.
TEST(PassGate, APasswordFileWithoutItsDigitIsReportedAndTheGateStillAsks) {
    for (const bool typedRight : {false, true}) {
        TestEnv env;
        env.state.settings.PassSw = QStringLiteral("1");
        // passwordKeyFor gives the older key form that goes with a password file, so the gate
        // reads Seko157.dll, not a hash.
        env.state.settings.PassKey = passwordKeyFor(QStringLiteral("pw1234"));
        // The digit that counts the middle characters is gone.
        env.writeFile(env.appFolder() + QStringLiteral("Seko157.dll"), "X#12");
        whenShown<TPassGForm>([&](TPassGForm* gate) {
            if (typedRight) {
                // The key's four characters around the file's first character.
                QTest::keyClicks(gate->findChild<QLineEdit*>(QStringLiteral("MaskEdit1")),
                                 QStringLiteral("pwX34"));
                QTest::mouseClick(buttonOf(gate, "SpeedB_OK"), Qt::LeftButton);
            } else {
                QTest::mouseClick(buttonOf(gate, "SpeedB_Cancel"), Qt::LeftButton);
            }
            if (gate->isVisible())
                closeDirectly(gate);
        });
        // The gate still asks after reporting the damage: the right entry opens it and Cancel
        // refuses.
        EXPECT_EQ(TPassGForm::runGate(env.context, nullptr), typedRight);
        ASSERT_FALSE(env.dialogs.boxes.isEmpty());
        // boxes[0] is the first dialog raised, so the damaged-file error comes before anything
        // else the gate shows.
        EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("エラー"));
        EXPECT_EQ(env.dialogs.boxes[0].text,
                  QStringLiteral("パスワードの一部が不正な状態です。(1)"));
        // The same numbered error (1) is written to the error log text too.
        EXPECT_TRUE(env.state.ErrorLogText.contains(QStringLiteral("(1)")));
        EXPECT_EQ(env.state.PasswordRefused, !typedRight);
    }
}

// The fixture's Size.ini records BKUP YM=202404; the close is expected to run the monthly backup
// for the next month, 202405.
class MainClose : public ::testing::Test {
protected:
    MainClose() {
        appFolder = env.appFolder() + QStringLiteral("app/");
        QDir().mkpath(appFolder + QStringLiteral("Data"));
        env.writeFile(appFolder + QStringLiteral("Data/User.Tbl"), "C1,a\r\n");
        env.writeFile(appFolder + QStringLiteral("Size.ini"), "[BKUP]\r\nYM=202404\r\n");
    }
    QByteArray backupLog() const {
        return env.readFile(appFolder + QStringLiteral("Bkup/BKUP.Log"));
    }
    TestEnv env;
    QString appFolder;
    // The main window's own state, separate from env.state; the form gets dialogs, clock and
    // launcher from env.
    MainState state;
};

// N12 opens the password window and the callback sets a new password. The main form then announces
// that it will end and closes itself, and that close runs the housekeeping.
TEST_F(MainClose, APasswordChangeIsToldThenTheWindowClosesThroughTheHousekeeping) {
    TMainForm form(state, Services{env.dialogs, env.clock, env.launcher});
    // FormCreate takes the app folder and a separate config folder. A false return ends the test
    // here, since the checks below would mean nothing.
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));
    form.show();
    // The callback must be registered before N12 is triggered, because the password window is
    // shown during trigger().
    whenShown<TPassWForm>([](TPassWForm* window) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edt_New"));
        QTest::keyClicks(edit, QStringLiteral("Abc123"));
        QTest::mouseClick(buttonOf(window, "SpeedB_New"), Qt::LeftButton);
        if (window->isVisible())
            closeDirectly(window);
    });
    form.findChild<QAction*>(QStringLiteral("N12"))->trigger();
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("パスワードが変更されました\r\nシステムは一旦終了します"));
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("message"));
    EXPECT_FALSE(form.isVisible());
    // The close ran the housekeeping: the monthly backup of the new month.
    EXPECT_TRUE(QFileInfo(appFolder + QStringLiteral("Bkup/BkupMonthly202405")).isDir());
    // The log is compared as CP932 bytes. The entry must begin with the monthly automatic marker,
    // including the full-width space.
    EXPECT_TRUE(backupLog().startsWith(iconvCp932(QStringLiteral("■ 月次自動　"))));
}

// Notes the backup log as it stands when the window hides.
class HideWatch final : public QObject {
public:
    // log_ is a function, so the log is read when the first Hide arrives, not when the watch is
    // made.
    explicit HideWatch(std::function<QByteArray()> log) : log_(std::move(log)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the first Hide is recorded; a later one must not overwrite what was seen then.
        if (event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            logAtHide = log_();
        }
        // Returning false passes the Hide event on to the form unchanged.
        return false;
    }
    bool hidden = false;
    QByteArray logAtHide;

private:
    std::function<QByteArray()> log_;
};

// A second close is queued, then close() is called directly. The window must hide only once, after
// the backup, and the backup must run only once.
TEST_F(MainClose, ASecondCloseWhileTheHousekeepingRunsWaitsForIt) {
    TMainForm form(state, Services{env.dialogs, env.clock, env.launcher});
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));
    form.show();
    HideWatch watch([this] { return backupLog(); });
    form.installEventFilter(&watch);
    // 終了 again, delivered while the housekeeping lets window messages through.
    QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    form.close();
    // processEvents delivers the queued close if the housekeeping did not, so both closes have run
    // before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    // The window went away only after the housekeeping had done its backups, once.
    ASSERT_TRUE(watch.hidden);
    // The count at hide time shows that the backup finished before the window went away. The count
    // at the end shows that the second close started no second backup.
    EXPECT_EQ(watch.logAtHide.count(iconvCp932(QStringLiteral("■ 月次自動"))), 1);
    EXPECT_EQ(backupLog().count(iconvCp932(QStringLiteral("■ 月次自動"))), 1);
}

} // namespace
