/*
 * Drives the inquiry engine from Qt events. start wires the folder watcher and two timers, reads
 * the tables, opens the index, scans the folder once and then feeds indexing in time-boxed slices
 * through queued calls to itself. Watcher notices pile up as a set of names or an everything flag,
 * and the single-shot settle timer makes lookAtFolder handle a burst of them once. After a change,
 * a slice or a retry, the last query is run again and the list of unreadable files is reported;
 * reportProblems starts and stops the retry timer from that list. search and loadCard answer at
 * once, between slices.
 */
#include "MirumoWorker.h"

#include "platform/FolderWatcher.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <QTimer>

namespace kivora::mirumo {

namespace {
// Indexing runs in slices this long, so a query typed meanwhile waits at most one slice.
constexpr int kSliceMs = 25;
// While the index is being built, the shown results are refreshed this often.
constexpr qint64 kRerunDuringBuildMs = 1000;
} // namespace

// engine_ is declared before dataFolder_, so it is built first and receives a copy of dataFolder
// before the parameter is moved into dataFolder_; reversing the declarations would hand the engine
// a moved-from string.
MirumoWorker::MirumoWorker(QString dataFolder, QString indexPath, QDate today)
    : engine_(dataFolder, std::move(indexPath), today), dataFolder_(std::move(dataFolder)) {}

MirumoWorker::~MirumoWorker() = default;

void MirumoWorker::start() {
    // The watcher and timers are parented to the worker, so they are destroyed with it.
    watcher_ = new FolderWatcher(this);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryMs);
    // Names go into a set, so a file named by several notices is looked at once; each notice
    // restarts settle_, so the look waits until kSettleMs pass without a new notice.
    connect(watcher_, &FolderWatcher::filesChanged, this, [this](const QStringList& names) {
        for (const QString& name : names)
            changedFiles_.insert(name);
        settle_->start();
    });
    connect(watcher_, &FolderWatcher::folderChanged, this, [this] {
        lookAtAll_ = true;
        settle_->start();
    });
    connect(settle_, &QTimer::timeout, this, &MirumoWorker::lookAtFolder);
    // retryProblems reports whether the customer or schedule tables were read again, which changes
    // results; the history groups it queued again are picked up by queueSlice.
    connect(retry_, &QTimer::timeout, this, [this] {
        if (engine_.retryProblems())
            rerunQuery();
        reportProblems();
        queueSlice();
    });

    // On this early return the watcher watches nothing and neither timer has been started.
    if (!QFileInfo(dataFolder_).isDir()) {
        emit failed(QStringLiteral("データフォルダが見つかりません: %1").arg(dataFolder_));
        return;
    }
    engine_.readTables();
    emit started(engine_.customerCount());
    // A failed open is reported but start goes on: customer data still searches from memory, and
    // each slice calls ensureIndex, which tries to open the index again.
    if (const Status opened = engine_.openIndex(); !opened.ok())
        emit failed(failureMessage(opened.failure()));
    watcher_->watch(dataFolder_); // before the first look, so no change falls between
    engine_.scanFolder();
    rerunQuery();
    reportProblems();
    if (engine_.pendingCount() == 0)
        emit progress(0, 0); // nothing to index: say so, as the end of a build does
    else
        queueSlice();
}

void MirumoWorker::lookAtFolder() {
    const search::FolderChanges changes =
        lookAtAll_ ? engine_.scanFolder() : engine_.filesChanged(changedFiles_.values());
    lookAtAll_ = false;
    changedFiles_.clear();
    if (changes.customersChanged)
        rerunQuery();
    reportProblems();
    if (changes.groupsQueued > 0)
        queueSlice();
}

void MirumoWorker::queueSlice() {
    // sliceQueued_ keeps at most one indexSlice waiting in the event queue, however many changes
    // call queueSlice.
    if (sliceQueued_ || !engine_.hasWork())
        return;
    sliceQueued_ = true;
    emit progress(engine_.doneCount(), engine_.queuedTotal());
    // Queued, so queries and card requests that arrived meanwhile run between slices.
    QMetaObject::invokeMethod(this, &MirumoWorker::indexSlice, Qt::QueuedConnection);
}

void MirumoWorker::indexSlice() {
    sliceQueued_ = false;
    const bool more = engine_.indexPending(kSliceMs);
    // When the queue runs out, progress(0, 0) tells the window the index is up to date.
    emit progress(more ? engine_.doneCount() : 0, more ? engine_.queuedTotal() : 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // During a build the query reruns at most once per kRerunDuringBuildMs, not after every 25 ms
    // slice; the final slice always reruns so the shown results include everything indexed.
    if (!more || now - lastRerunMs_ >= kRerunDuringBuildMs) {
        lastRerunMs_ = now;
        rerunQuery();
        reportProblems();
    }
    if (more)
        queueSlice();
}

void MirumoWorker::rerunQuery() {
    // An empty last query, before any search or after the text was cleared, sends nothing.
    if (!lastQuery_.isEmpty())
        emit resultsReady(lastSerial_, engine_.search(lastQuery_));
}

void MirumoWorker::reportProblems() {
    const QStringList problems = engine_.problemFiles();
    if (problems.isEmpty())
        retry_->stop();
    else if (!retry_->isActive())
        retry_->start();
    // Emitted only when the sorted list differs, so the retry timer ticking every kRetryMs does
    // not resend an unchanged list.
    if (problems != lastProblems_) {
        lastProblems_ = problems;
        emit problemsChanged(problems);
    }
}

void MirumoWorker::search(quint64 serial, const QString& text) {
    // The serial goes back with the results so the receiver can tell them apart from older
    // answers; reruns reuse the serial of the last search.
    lastSerial_ = serial;
    lastQuery_ = text;
    emit resultsReady(serial, engine_.search(text));
}

void MirumoWorker::loadCard(const QString& code) {
    emit cardReady(code, engine_.card(code));
}

} // namespace kivora::mirumo
