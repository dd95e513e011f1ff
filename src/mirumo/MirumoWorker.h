#pragma once

#include "InquiryEngine.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class QTimer;

namespace kivora {
class FolderWatcher;
}

namespace kivora::mirumo {

// Runs the inquiry engine on its own thread: reads the data folder, builds and refreshes the
// index a slice at a time, answers queries and reads customer cards. Every file access of
// Mirumo happens here, so a slow data folder never holds up the window.
class MirumoWorker : public QObject {
    Q_OBJECT
public:
    MirumoWorker(QString dataFolder, QString indexPath, QDate today);
    ~MirumoWorker() override;

    // Milliseconds between a change in the data folder and the look at it.
    static constexpr int kSettleMs = 80;
    // Files that could not be read are tried again this often.
    static constexpr int kRetryMs = 3000;

public slots:
    void start();
    void search(quint64 serial, const QString& text);
    void loadCard(const QString& code);

signals:
    // The customers are read and can be searched.
    void started(qsizetype customers);
    void resultsReady(quint64 serial, const kivora::search::SearchResults& results);
    void cardReady(const QString& code, const kivora::search::CustomerCard& card);
    // done of total groups of files indexed; total 0 when the index is up to date.
    void progress(qsizetype done, qsizetype total);
    void problemsChanged(const QStringList& files);
    void failed(const QString& message);

private:
    void lookAtFolder();
    void indexSlice();
    void queueSlice();
    void rerunQuery();
    void reportProblems();

    search::InquiryEngine engine_;
    QString dataFolder_;
    FolderWatcher* watcher_ = nullptr;
    QSet<QString> changedFiles_; // named by the watcher since the last look
    bool lookAtAll_ = false;     // the watcher could not name what changed
    QTimer* settle_ = nullptr;
    QTimer* retry_ = nullptr;
    bool sliceQueued_ = false;
    quint64 lastSerial_ = 0;
    QString lastQuery_;
    QStringList lastProblems_;
    qint64 lastRerunMs_ = 0;
};

} // namespace kivora::mirumo
