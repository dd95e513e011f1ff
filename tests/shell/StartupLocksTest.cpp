/*
 * Checks acquireInstanceLocks, which takes a session file and a start file and reports one of
 * three outcomes. A first start takes both locks, creates the start file empty with mode 0666
 * whatever the umask, and shows no box. A second call while the first holds its locks only warns
 * and never takes the start lock. When another holder already has the start file, the start is
 * refused with a Hoxa box. The start-file lock conflicts with a flock held by another process and
 * is freed when that process is killed.
 */
#include "shell/StartupLocks.h"
#include "TestEnv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Each test has its own TestEnv; sessionFile and startFile are passed to acquireInstanceLocks in
// that order.
class Locks : public ::testing::Test {
protected:
    QString sessionFile() const { return env.appFolder() + QStringLiteral("Ruraroroz"); }
    QString startFile() const { return env.appFolder() + QStringLiteral("start.sys"); }
    TestEnv env;
};

TEST_F(Locks, FirstStartCreatesAnEmptyStartFileAndHoldsBoth) {
    InstanceLocks first;
    EXPECT_EQ(acquireInstanceLocks(first, sessionFile(), startFile(), env.dialogs),
              StartLockOutcome::Acquired);
    EXPECT_TRUE(QFileInfo::exists(startFile()));
    EXPECT_EQ(QFileInfo(startFile()).size(), 0);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

TEST_F(Locks, SecondStartInTheSameSessionOnlyWarns) {
    InstanceLocks first;
    ASSERT_EQ(acquireInstanceLocks(first, sessionFile(), startFile(), env.dialogs),
              StartLockOutcome::Acquired);
    InstanceLocks second;
    EXPECT_EQ(acquireInstanceLocks(second, sessionFile(), startFile(), env.dialogs),
              StartLockOutcome::RunningInThisSession);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("警告"));
    EXPECT_EQ(env.dialogs.boxes[0].text, QStringLiteral("既に起動しています。"));
    // The second copy stops at the session check, before taking the start lock.
    EXPECT_FALSE(second.start.isLocked());
}

TEST_F(Locks, CopyInAnotherSessionHoldingStartFileGivesTheHoxaError) {
    InstanceLocks other;
    // The start lock is taken directly, without the session file, as a copy started in another
    // session would hold it.
    ASSERT_TRUE(other.start.tryLock(startFile()));
    InstanceLocks mine;
    EXPECT_EQ(acquireInstanceLocks(mine, sessionFile(), startFile(), env.dialogs),
              StartLockOutcome::RunningElsewhere);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("Hoxa"));
    // The box text is split at CR LF; its second line is a rule of 69 dashes.
    EXPECT_EQ(env.dialogs.boxes[0].text.split(QStringLiteral("\r\n"))[1], QString(69, u'-'));
}

TEST_F(Locks, StartFileIsReadableAndWritableForEveryUserWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0077), mode_t(0022), mode_t(0)}) {
        QFile::remove(startFile());
        // umask returns the old mask, which is restored after each pass so later file creation is
        // unaffected.
        const mode_t previous = ::umask(mask);
        {
            InstanceLocks locks;
            EXPECT_EQ(acquireInstanceLocks(locks, sessionFile(), startFile(), env.dialogs),
                      StartLockOutcome::Acquired);
        }
        ::umask(previous);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(startFile()).constData(), &info), 0);
        // With umask 0077 a plain create would give 0600, so exactly 0666 shows the mode is set
        // apart from the umask.
        EXPECT_EQ(info.st_mode & 0777, mode_t(0666)) << std::oct << mask;
    }
}

TEST_F(Locks, KilledCopyNeverBlocksTheNextStart) {
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl,sys,time\n"
                                 "f=open(sys.argv[1],'a'); fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "print('locked', flush=True); time.sleep(60)\n"),
                  startFile()});
    // Waits up to 10 s for the child's "locked" line, which it prints only after flock returns.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    InstanceLocks blocked;
    // The helper's flock is seen as a held start lock.
    EXPECT_FALSE(blocked.start.tryLock(startFile()));
    // Killing the holder makes the system drop its flock; no cleanup runs in the child.
    holder.kill();
    holder.waitForFinished();
    InstanceLocks next;
    EXPECT_EQ(acquireInstanceLocks(next, sessionFile(), startFile(), env.dialogs),
              StartLockOutcome::Acquired);
}

} // namespace
