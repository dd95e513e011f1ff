#pragma once

#include "InquiryEngine.h"

#include <QDate>
#include <QStringList>
#include <QThread>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTextBrowser;

namespace kivora {
class Launcher;
}

namespace kivora::mirumo {

class MirumoWorker;
class ResultModel;

// Where the index of a data folder lives: one file per data folder in the user's cache
// folder, named after the folder's path.
QString indexPathFor(const QString& cacheFolder, const QString& dataFolder);

// The card of a customer as HTML: basic data, next visits, then every history entry newest
// first. Attachments link as "attach:<n>", n counting the card's attachments from 0.
QString cardHtml(const search::CustomerCard& card, QStringList* attachments = nullptr);

struct MirumoSetup {
    QString dataFolder;
    QString indexPath;
    QDate today;
    QString startProblem; // shown in the status line from the start (Size.ini unreadable)
};

// 問合せビュアー: one search field whose every keystroke updates the results list, and the
// read-only card of the selected customer.
class MirumoWindow : public QWidget {
    Q_OBJECT
public:
    MirumoWindow(const MirumoSetup& setup, Launcher& launcher, QWidget* parent = nullptr);
    ~MirumoWindow() override;

    // The text of the status line (for tests and the manual).
    QString statusText() const;
    bool indexing() const { return indexing_; }
    // Whether the index has caught up with the data folder at least once since the start.
    bool indexSettled() const { return settled_; }
    // The list shows the results of the text now in the search field.
    bool resultsCurrent() const { return shownSerial_ == serial_; }

signals:
    // The results of the text last typed are in the list.
    void resultsShown(quint64 serial);
    void cardShown(const QString& code);
    void workerStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void startWorker(const MirumoSetup& setup);
    void queryChanged(const QString& text);
    void showResults(quint64 serial, const search::SearchResults& results);
    void showCard(const QString& code, const search::CustomerCard& card);
    void currentRowChanged();
    void openAttachment(const QUrl& link);
    void updateStatus();

    Launcher& launcher_;
    QLineEdit* Edt_Find = nullptr;
    QTableView* Grid_Result = nullptr;
    QTextBrowser* Card_Customer = nullptr;
    QLabel* Lbl_Status = nullptr;
    QProgressBar* Prg_Index = nullptr;
    ResultModel* model_ = nullptr;

    QThread thread_;
    MirumoWorker* worker_ = nullptr;
    quint64 serial_ = 0;
    quint64 shownSerial_ = 0;
    QString shownCode_;
    QStringList cardAttachments_;

    QString failure_;
    QStringList problems_;
    qsizetype customers_ = 0;
    bool indexing_ = false;
    bool settled_ = false;
    bool historySearched_ = true;
    bool queryEmpty_ = true;
    qsizetype shownCount_ = 0;
};

} // namespace kivora::mirumo
