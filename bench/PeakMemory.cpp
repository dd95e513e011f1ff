/*
 * Measures peak resident memory and paint times by running this same executable again as a child
 * with the flag --kivora_peak_child=mode:folder, whose value is the form runPeakChild splits. In
 * the child, each mode builds one scenario under an offscreen QApplication, prints marker lines
 * (OVERVIEW_PAINTED, LIST_PAINT_MS=, VmHWM_kB=) to stdout and ends with std::_Exit. PaintWatch,
 * installed as an application-wide event filter, turns a widget's first paint into a queued
 * action, which is how a scenario knows when to print and exit. The parent functions read the
 * child's stdout for those markers, while its stderr passes through.
 */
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
#include <QMainWindow>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace kivora::bench {

namespace {

// VmHWM of this process in kB, -1 when unknown.
long peakResidentKb() {
    // Reads the Linux /proc status file; where it cannot be opened, the result is -1.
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
    // std::_Exit skips stdio cleanup, and stdout is a pipe with full buffering, so without this
    // flush the parent would never see the line.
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
    // The caption stands where the other boxes print their kind.
    void errorWithCaption(const QString& caption, const QString& text) override {
        print(caption, text);
    }
    // The pickers return an empty string and show nothing.
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }

private:
    static void print(QStringView kind, const QString& text) {
        std::fprintf(stderr, "box %s: %s\n", kind.toUtf8().constData(), text.toUtf8().constData());
    }
};

// Every request reports failure and opens nothing, so no outside program starts during a
// measurement.
class NoLauncher final : public Launcher {
public:
    bool openDocument(const QString&) override { return false; }
    bool exploreFolder(const QString&) override { return false; }
    bool openUrl(const QString&) override { return false; }
    bool startProgram(const QString&, const QString&) override { return false; }
};

// Tells when a widget has painted for the first time: a paint event seen, then the event
// loop back (the widget has handled the event and the frame is flushed).
class PaintWatch final : public QObject {
public:
    // Which widget's first paint to act on, and what to do then.
    using Action = std::function<void()>;
    // May be left empty, and may return an empty Action for widgets of no interest; both mean
    // nothing is done.
    std::function<Action(const QWidget*)> actionFor;

protected:
    // Always returns false, so the paint event still reaches the widget and is drawn normally.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        // painted_ limits the action to a widget's first paint; later repaints of the same widget
        // are ignored.
        if (painted_.contains(widget))
            return false;
        painted_.insert(widget);
        if (Action then = actionFor ? actionFor(widget) : Action())
            QTimer::singleShot(0, this, std::move(then));
        return false;
    }

private:
    QSet<const QWidget*> painted_;
};

void say(const char* line) {
    // Flushed at once so the parent's runUntil sees the marker as soon as it is printed; its
    // timing depends on this.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The program as the user starts it on the folder: the main window created and shown.
// With openList, the customer list is then opened by its button (a modal window with
// its own event loop); once the list's grid has painted, the peak is read.
int runProgram(const QString& appFolder, const QString& setupFolder, bool openList) {
    installFontSubstitutions();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));
    StderrDialogs dialogs;
    // The clock is fixed at 9:00 on benchToday(), so date-dependent content is the same on every
    // run.
    FixedClock clock(QDateTime(benchToday(), QTime(9, 0)));
    NoLauncher launcher;
    MainState state;
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    TMainForm mainForm(state, Services{dialogs, clock, launcher});
    // Exit code 3 tells the parent that startup failed or the form asked to close.
    if (!mainForm.FormCreate({appFolder, setupFolder}) || mainForm.closeRequested())
        return 3;
    QElapsedTimer sinceClick;
    const auto openTheList = [&] {
        auto* button = mainForm.findChild<QPushButton*>(QStringLiteral("SpeedB_User"));
        if (!button) {
            std::fprintf(stderr, "no customer list button\n");
            printPeakAndExit(5);
        }
        // A five-minute guard: if the list never paints, the child reports it and exits with code
        // 4.
        QTimer::singleShot(300000, &mainForm, [] {
            std::fprintf(stderr, "the customer list did not paint\n");
            printPeakAndExit(4);
        });
        // The timer starts just before the click; the list is modal, so the click's own event loop
        // is where the list's paint action runs and exits.
        sinceClick.start();
        button->click();
    };
    const QWidget* overview =
        mainForm.findChild<StringGridView*>(QStringLiteral("StringGrid1"))->viewport();
    watch.actionFor = [&](const QWidget* widget) -> PaintWatch::Action {
        if (widget == overview)
            return [&] {
                say("OVERVIEW_PAINTED");
                if (!openList)
                    std::_Exit(0);
                // Opening the list is queued again rather than done inside this action, so the
                // overview's action returns before the modal loop begins.
                QTimer::singleShot(0, &mainForm, openTheList);
            };
        // The list's grid is recognised through the window that owns the painted widget.
        const auto* list = qobject_cast<const TSub_UserSelForm*>(widget->window());
        if (list && widget == list->grid()->viewport())
            return [&sinceClick] {
                std::printf("LIST_PAINT_MS=%.3f\n", double(sinceClick.nsecsElapsed()) / 1e6);
                printPeakAndExit(0);
            };
        return {};
    };
    mainForm.show();
    return QApplication::exec();
}

} // namespace

int runPeakChild(const QString& modeAndFolder, int& argc, char** argv) {
    // section splits at the first colon only, so "program:/data/a:b" gives mode "program" and
    // folder "/data/a:b".
    const QString mode = modeAndFolder.section(u':', 0, 0);
    const QString appFolder = modeAndFolder.section(u':', 1);
    // The platform must be chosen before QApplication is built; offscreen lets the child run
    // without a display, and an explicit setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == u"program")
        return runProgram(appFolder, setupFolderOf(appFolder), true);
    if (mode == u"launch")
        return runProgram(appFolder, setupFolderOf(appFolder), false);
    // A bare window of the main window's size gives the cost of Qt painting a window with none of
    // the program loaded.
    if (mode == u"bare") {
        QMainWindow window;
        window.resize(1169, 640);
        PaintWatch watch;
        app.installEventFilter(&watch);
        watch.actionFor = [&window](const QWidget* widget) -> PaintWatch::Action {
            if (widget != &window)
                return {};
            return [] {
                say("OVERVIEW_PAINTED");
                std::_Exit(0);
            };
        };
        window.show();
        return QApplication::exec();
    }
    if (mode == u"read") {
        // Every file's lines kept, as a program holds what it read.
        std::vector<QStringList> kept;
        for (const QString& path : startupFiles(appFolder))
            kept.push_back(minimalReadLines(path));
        printPeakAndExit(0);
    }
    if (mode == u"idle")
        printPeakAndExit(0);
    // Exit code 2 marks an unknown mode.
    return 2;
}

long measurePeakKb(const QString& mode, const QString& appFolder) {
    QProcess child;
    // The child's stderr (boxes, failure notes) goes straight to this process's stderr, while
    // stdout is captured for the markers.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--kivora_peak_child=") + mode + u':' + appFolder});
    // The child gets up to ten minutes; a timeout, a crash or any nonzero exit code gives -1.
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

namespace {

// Starts a child and reads its output until a line starting with `marker`; returns that
// line and the time from the start to it (ms), or nothing on failure.
std::optional<std::pair<QByteArray, double>> runUntil(const QString& mode,
                                                      const QString& appFolder,
                                                      const QByteArray& marker) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--kivora_peak_child=") + mode + u':' + appFolder});
    QByteArray pending;
    std::optional<std::pair<QByteArray, double>> found;
    while (!found && child.waitForReadyRead(600000)) {
        // pending keeps a partial line across reads: "OVERVIEW_PA" then "INTED\n" joins into one
        // line before matching.
        pending += child.readAllStandardOutput();
        for (qsizetype end; !found && (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith(marker))
                found.emplace(line, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // The wait also lets a child that is already exiting after its marker finish; one still
    // running after ten minutes is killed.
    if (!child.waitForFinished(600000))
        child.kill();
    if (!found)
        std::fprintf(stderr, "child '%s' never said %s\n", mode.toUtf8().constData(),
                     marker.constData());
    return found;
}

} // namespace

double launchToPaintMs(const QString& mode, const QString& appFolder) {
    const auto seen = runUntil(mode, appFolder, "OVERVIEW_PAINTED");
    return seen ? seen->second : -1;
}

double customerListPaintMs(const QString& appFolder) {
    const auto seen = runUntil(QStringLiteral("program"), appFolder, "LIST_PAINT_MS=");
    // mid(14) strips "LIST_PAINT_MS="; the value is the child's own time since the click, not the
    // parent's timer.
    return seen ? seen->first.mid(14).toDouble() : -1;
}

} // namespace kivora::bench
