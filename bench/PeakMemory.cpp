#include "PeakMemory.h"

#include "Baselines.h"
#include "BenchData.h"
#include "MeasuredPaths.h"

#include "FixedClock.h"
#include "ledger/Sub_UserSelUnit.h"
#include "shell/MainUnit.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"
#include "widgets/AppFonts.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace kivora::bench {

namespace {

// VmHWM of this process in kB, -1 when unknown.
long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void printPeakAndExit(int code) {
    std::printf("VmHWM_kB=%ld\n", peakResidentKb());
    std::fflush(stdout);
    // The windows stay open: closing them would write their settings into the data set.
    std::_Exit(code);
}

// Boxes go to stderr, so a child that met a problem says so; questions are answered no.
class StderrDialogs final : public Dialogs {
public:
    void warning(const QString& text) override { print(u"warning", text); }
    void error(const QString& text) override { print(u"error", text); }
    void information(const QString& text) override { print(u"information", text); }
    bool confirm(const QString& text) override {
        print(u"confirm", text);
        return false;
    }
    void message(const QString& text) override { print(u"message", text); }
    void errorWithCaption(const QString& caption, const QString& text) override {
        print(caption, text);
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }

private:
    static void print(QStringView kind, const QString& text) {
        std::fprintf(stderr, "box %s: %s\n", kind.toUtf8().constData(), text.toUtf8().constData());
    }
};

class NoLauncher final : public Launcher {
public:
    bool openDocument(const QString&) override { return false; }
    bool exploreFolder(const QString&) override { return false; }
    bool openUrl(const QString&) override { return false; }
    bool startProgram(const QString&, const QString&) override { return false; }
};

// Notes which widgets have received a paint event.
class PaintWatch final : public QObject {
public:
    bool painted(const QWidget* widget) const { return painted_.contains(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted_.insert(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QSet<const QWidget*> painted_;
};

// The program as the user starts it on the folder: the main window created and shown, then
// the customer list opened by its button (a modal window with its own event loop). Once
// the list's grid has painted, the peak is read.
int runProgram(const QString& appFolder, const QString& setupFolder) {
    installFontSubstitutions();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));
    StderrDialogs dialogs;
    FixedClock clock(QDateTime(benchToday(), QTime(9, 0)));
    NoLauncher launcher;
    MainState state;
    TMainForm mainForm(state, Services{dialogs, clock, launcher});
    if (!mainForm.FormCreate({appFolder, setupFolder}) || mainForm.closeRequested())
        return 3;
    mainForm.show();

    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* list = qobject_cast<TSub_UserSelForm*>(QApplication::activeModalWidget());
        if (list && watch.painted(list->grid()->viewport()))
            printPeakAndExit(0);
        if (waited.elapsed() > 300000) {
            std::fprintf(stderr, "the customer list did not paint\n");
            printPeakAndExit(4);
        }
    });
    QTimer::singleShot(0, &mainForm, [&] {
        auto* button = mainForm.findChild<QPushButton*>(QStringLiteral("SpeedB_User"));
        if (!button) {
            std::fprintf(stderr, "no customer list button\n");
            printPeakAndExit(5);
        }
        poll.start(10);
        button->click();
    });
    return QApplication::exec();
}

} // namespace

int runPeakChild(const QString& modeAndFolder, int& argc, char** argv) {
    const QString mode = modeAndFolder.section(u':', 0, 0);
    const QString appFolder = modeAndFolder.section(u':', 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == u"program")
        return runProgram(appFolder, setupFolderOf(appFolder));
    if (mode == u"read") {
        // Every file's lines kept, as a program holds what it read.
        std::vector<QStringList> kept;
        for (const QString& path : startupFiles(appFolder))
            kept.push_back(minimalReadLines(path));
        printPeakAndExit(0);
    }
    if (mode == u"idle")
        printPeakAndExit(0);
    return 2;
}

long measurePeakKb(const QString& mode, const QString& appFolder) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--kivora_peak_child=") + mode + u':' + appFolder});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "peak memory child '%s' failed (exit %d)\n", mode.toUtf8().constData(),
                     child.exitCode());
        return -1;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("VmHWM_kB="))
            return line.mid(9).toLong();
    return -1;
}

} // namespace kivora::bench
