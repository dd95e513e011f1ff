/*
 * Shows a search-as-you-type inquiry window with a results table and a read-only customer card.
 * All searching and card loading run in a MirumoWorker living on thread_. The window sends it
 * search and loadCard as queued calls and takes back resultsReady, cardReady, progress,
 * problemsChanged and failed through signals. Each keystroke raises serial_, so results from older
 * keystrokes are dropped. A card is shown only if its customer is still the current row. The free
 * functions give the index file's path and the card's HTML.
 */
#include "MirumoWindow.h"

#include "MirumoWorker.h"
#include "ResultModel.h"
#include "store/base/Launcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kivora::mirumo {

// The path is made absolute and cleaned before hashing, so relative and absolute spellings of one
// folder map to the same index file. The name is "index-" plus the first 16 hex digits of the
// SHA-1, plus ".sqlite".
QString indexPathFor(const QString& cacheFolder, const QString& dataFolder) {
    const QString folder = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(cacheFolder)
        .filePath(QStringLiteral("index-") + QString::fromLatin1(hash) + QStringLiteral(".sqlite"));
}

namespace {

// Every stored value passes through here before it goes into the HTML.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Escaping comes before the newline replacement; otherwise the inserted <br> would be escaped too.
QString multiline(const QString& text) {
    QString html = esc(text);
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

// Only the label is escaped here. Callers pass values that are already escaped or built as HTML.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td style='color:#555;padding-right:8px'>%1</td><td>%2</td></tr>")
        .arg(esc(label), value);
}

QString entryHtml(const search::CardEntry& entry, QStringList* attachments) {
    const UserLogRow& log = entry.row;
    QString html = QStringLiteral("<h3 style='margin-bottom:2px'>%1　%2　%3</h3><table>")
                       .arg(esc(log.LogDate), esc(log.Syubetsu), esc(log.SName));
    html += row(QStringLiteral("作業番号"), esc(log.SNo));
    html += row(QStringLiteral("担当者"), esc(log.Man));
    // A part slot with neither ZNo nor Kataban is skipped. Labels keep the slot position (i+1), so
    // if slot 2 is empty, slot 3 still appears as part 3.
    for (int i = 0; i < int(log.parts.size()); ++i) {
        const PartUse& part = log.parts[size_t(i)];
        if (part.ZNo.isEmpty() && part.Kataban.isEmpty())
            continue;
        // partNames.value(i) is empty when no name exists, and trimmed() then drops the space left
        // after ZNo.
        QString text = esc(part.ZNo + u' ' + entry.partNames.value(i)).trimmed();
        if (!part.Kataban.isEmpty())
            text += QStringLiteral("　型番・製造番号: <b>%1</b>").arg(esc(part.Kataban));
        html += row(QStringLiteral("部品%1").arg(i + 1), text);
    }
    if (log.hasNext())
        html += row(QStringLiteral("次回予定"), esc(log.NextDate + u' ' + log.NextTitle));
    if (!entry.memo1.isEmpty())
        html += row(QStringLiteral("対応内容"), multiline(entry.memo1));
    if (!entry.memo2.isEmpty())
        html += row(QStringLiteral("次回対応内容"), multiline(entry.memo2));
    for (const QString& path : entry.attachments) {
        QString link = esc(path);
        if (attachments) {
            // The link number is the list size before the append, so it equals the path's index.
            // The list is shared by every entry of one card: with two attachments in the first
            // entry, the next entry's first attachment becomes attach:2.
            link = QStringLiteral("<a href='attach:%1'>%2</a>").arg(attachments->size()).arg(link);
            attachments->append(path);
        }
        html += row(QStringLiteral("添付資料"), link);
    }
    return html + QStringLiteral("</table>");
}

} // namespace

QString cardHtml(const search::CustomerCard& card, QStringList* attachments) {
    // An empty string for an unknown customer clears the browser when set as HTML.
    if (!card.found)
        return {};
    const UserRow& c = card.customer;
    QString html = QStringLiteral("<h2 style='margin-bottom:0'>%1</h2><p style='margin-top:0'>%2"
                                  "　（顧客コード %3）</p><table>")
                       .arg(esc(c.UserName), esc(c.Kana), esc(c.UserCD));
    html += row(QStringLiteral("郵便番号"), esc(c.Zip));
    html += row(QStringLiteral("住所"), esc(c.Address));
    html += row(QStringLiteral("電話番号1"), esc(c.Tel1));
    html += row(QStringLiteral("電話番号2"), esc(c.Tel2));
    html += QStringLiteral("</table><h3>次回予定</h3>");
    if (card.visits.isEmpty())
        html += QStringLiteral("<p>なし</p>");
    for (const OverviewLine& visit : card.visits)
        html += QStringLiteral("<p style='margin:0'>%1 %2　%3　%4</p>")
                    .arg(esc(visit.mark), esc(visit.visit.NextDate), esc(visit.visit.NextTitle),
                         esc(visit.visit.Man));
    html += QStringLiteral("<h3>対応記録（%1件、新しい順）</h3>").arg(card.entries.size());
    for (const search::CardEntry& entry : card.entries)
        html += entryHtml(entry, attachments);
    if (!card.problems.isEmpty())
        html += QStringLiteral("<p style='color:#b00'>読み込めなかったファイル: %1</p>")
                    .arg(esc(card.problems.join(QStringLiteral("、"))));
    return html;
}

// The start problem is stored before the worker starts, and updateStatus at the end shows it at
// once.
MirumoWindow::MirumoWindow(const MirumoSetup& setup, Launcher& launcher, QWidget* parent)
    : QWidget(parent), launcher_(launcher) {
    setObjectName(QStringLiteral("MirumoWindow"));
    setWindowTitle(QStringLiteral("問合せビュアー"));
    resize(1280, 720);
    failure_ = setup.startProblem;
    buildControls();
    startWorker(setup);
    updateStatus();
}

// Stopping the thread emits finished, which deletes the worker through deleteLater. wait() keeps
// the window alive until the thread has ended.
MirumoWindow::~MirumoWindow() {
    thread_.quit();
    thread_.wait();
}

void MirumoWindow::buildControls() {
    auto* findLabel = new QLabel(QStringLiteral("検索"), this);
    findLabel->setObjectName(QStringLiteral("Lbl_Find"));
    Edt_Find = new QLineEdit(this);
    Edt_Find->setObjectName(QStringLiteral("Edt_Find"));
    Edt_Find->setAccessibleName(QStringLiteral("検索"));
    Edt_Find->setPlaceholderText(
        QStringLiteral("名前・フリガナ・電話番号・住所・型番・メモなど、何でも入力してください"));
    Edt_Find->setClearButtonEnabled(true);
    // The edit allows four times the query limit, so a longer paste is not refused here; the text
    // is cut when searching.
    Edt_Find->setMaxLength(int(kMaxQueryLength * 4)); // pasted text is cut again on searching
    findLabel->setBuddy(Edt_Find);
    QFont big = Edt_Find->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Edt_Find->setFont(big);

    model_ = new ResultModel(this);
    Grid_Result = new QTableView(this);
    Grid_Result->setObjectName(QStringLiteral("Grid_Result"));
    Grid_Result->setAccessibleName(QStringLiteral("検索結果"));
    Grid_Result->setModel(model_);
    Grid_Result->setItemDelegateForColumn(ResultModel::Matched, new HighlightDelegate(this));
    Grid_Result->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Result->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_Result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Result->setAlternatingRowColors(true);
    Grid_Result->setWordWrap(false);
    Grid_Result->verticalHeader()->hide();
    Grid_Result->verticalHeader()->setDefaultSectionSize(22);
    Grid_Result->horizontalHeader()->setStretchLastSection(true);
    // Six initial widths; the last column also stretches to fill the rest of the row.
    const int widths[] = {64, 96, 110, 300, 96, 110};
    for (int column = 0; column < 6; ++column)
        Grid_Result->setColumnWidth(column, widths[column]);

    Card_Customer = new QTextBrowser(this);
    Card_Customer->setObjectName(QStringLiteral("Card_Customer"));
    Card_Customer->setAccessibleName(QStringLiteral("顧客カード"));
    // With link opening off, a click only emits anchorClicked, and openAttachment handles it
    // instead of the browser navigating.
    Card_Customer->setOpenLinks(false);
    Card_Customer->setReadOnly(true);

    Lbl_Status = new QLabel(this);
    Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
    // Plain text keeps file names in the status line from being read as markup.
    Lbl_Status->setTextFormat(Qt::PlainText);
    Prg_Index = new QProgressBar(this);
    Prg_Index->setObjectName(QStringLiteral("Prg_Index"));
    Prg_Index->setMaximumWidth(220);
    Prg_Index->hide();

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(Edt_Find, 1);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(Grid_Result);
    splitter->addWidget(Card_Customer);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({850, 430});
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(Lbl_Status, 1);
    statusRow->addWidget(Prg_Index);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);

    connect(Edt_Find, &QLineEdit::textChanged, this, &MirumoWindow::queryChanged);
    connect(Grid_Result->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MirumoWindow::currentRowChanged);
    connect(Card_Customer, &QTextBrowser::anchorClicked, this, &MirumoWindow::openAttachment);
    // The three filters give the keyboard path search → list → card and back (see eventFilter).
    Edt_Find->installEventFilter(this);
    Grid_Result->installEventFilter(this);
    Card_Customer->installEventFilter(this);
    setTabOrder(Edt_Find, Grid_Result);
    setTabOrder(Grid_Result, Card_Customer);
    Edt_Find->setFocus();
}

void MirumoWindow::startWorker(const MirumoSetup& setup) {
    // The worker is created without a parent, which is required for moveToThread to move it.
    worker_ = new MirumoWorker(setup.dataFolder, setup.indexPath, setup.today);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(&thread_, &QThread::started, worker_, &MirumoWorker::start);
    connect(worker_, &MirumoWorker::started, this, [this](qsizetype customers) {
        customers_ = customers;
        updateStatus();
        emit workerStarted();
    });
    connect(worker_, &MirumoWorker::resultsReady, this, &MirumoWindow::showResults);
    connect(worker_, &MirumoWorker::cardReady, this, &MirumoWindow::showCard);
    connect(worker_, &MirumoWorker::progress, this, [this](qsizetype done, qsizetype total) {
        // A total of 0 means the index has caught up: settled_ becomes true and stays true. The
        // range's maximum is at least 1, because a 0..0 range would turn the bar into a busy
        // indicator.
        indexing_ = total > 0;
        settled_ = settled_ || total == 0;
        Prg_Index->setVisible(indexing_);
        Prg_Index->setRange(0, int(std::max<qsizetype>(total, 1)));
        Prg_Index->setValue(int(done));
        updateStatus();
    });
    connect(worker_, &MirumoWorker::problemsChanged, this, [this](const QStringList& files) {
        problems_ = files;
        updateStatus();
    });
    connect(worker_, &MirumoWorker::failed, this, [this](const QString& message) {
        failure_ = message;
        updateStatus();
    });
    thread_.start();
}

void MirumoWindow::queryChanged(const QString& text) {
    // The serial goes with the text, so showResults can tell which keystroke an answer belongs to.
    // The by-name call is queued onto the worker's thread.
    ++serial_;
    QMetaObject::invokeMethod(worker_, "search", Qt::QueuedConnection, Q_ARG(quint64, serial_),
                              Q_ARG(QString, text));
}

void MirumoWindow::showResults(quint64 serial, const search::SearchResults& results) {
    if (serial != serial_)
        return; // a later keystroke is on its way
    shownSerial_ = serial;
    // The customer whose card is shown is remembered so the same customer can become current again
    // after the model is reset.
    const QString keep = shownCode_;
    model_->setResults(results.rows);
    historySearched_ = results.historySearched;
    queryEmpty_ = makeSearchQuery(results.typed).isEmpty();
    shownCount_ = results.rows.size();
    int again = -1;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->resultAt(i)->customer.UserCD == keep)
            again = i;
    // Setting the current index emits currentRowChanged, which reloads that customer's card. An
    // empty list clears the card and its attachment links.
    if (again >= 0) {
        Grid_Result->selectionModel()->setCurrentIndex(model_->index(again, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    } else if (model_->rowCount() == 0) {
        shownCode_.clear();
        Card_Customer->clear();
        cardAttachments_.clear();
    }
    updateStatus();
    emit resultsShown(serial);
}

void MirumoWindow::currentRowChanged() {
    // resultAt returns null when no row is current (row −1), and then nothing is requested.
    const search::SearchResult* result = model_->resultAt(Grid_Result->currentIndex().row());
    if (!result)
        return;
    QMetaObject::invokeMethod(worker_, "loadCard", Qt::QueuedConnection,
                              Q_ARG(QString, result->customer.UserCD));
}

void MirumoWindow::showCard(const QString& code, const search::CustomerCard& card) {
    const search::SearchResult* current = model_->resultAt(Grid_Result->currentIndex().row());
    // A card that arrives after the selection has moved to another customer is dropped.
    if (!current || current->customer.UserCD != code)
        return;
    shownCode_ = code;
    // The list is cleared before cardHtml refills it, so attach:n indexes this card's attachments
    // only.
    cardAttachments_.clear();
    Card_Customer->setHtml(cardHtml(card, &cardAttachments_));
    emit cardShown(code);
}

void MirumoWindow::openAttachment(const QUrl& link) {
    if (link.scheme() != u"attach")
        return;
    bool ok = false;
    // The attachment index comes from the URL path, as in "attach:3" → 3. Anything that does not
    // parse, or is out of range, is ignored.
    const int n = link.path().toInt(&ok);
    if (!ok || n < 0 || n >= cardAttachments_.size())
        return;
    // As in the history editor: a document that is no longer there is passed over.
    const QString path = cardAttachments_[n];
    if (QFileInfo(path).isFile())
        launcher_.openDocument(path);
}

bool MirumoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Down in the search field moves into a non-empty list and selects the first row if none is
    // current. currentRowChanged is called directly because selecting may have happened before the
    // list took focus, so no change signal fires.
    if (watched == Edt_Find && key == Qt::Key_Down && model_->rowCount() > 0) {
        Grid_Result->setFocus();
        if (!Grid_Result->currentIndex().isValid())
            Grid_Result->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                           QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        currentRowChanged(); // the row may have become current already as the list took focus
        return true;
    }
    // Enter in the list asks for the current card again and then moves focus to the card.
    if (watched == Grid_Result && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        currentRowChanged();
        Card_Customer->setFocus();
        return true;
    }
    // Esc from the list or the card returns to the search field with its text selected, so the
    // next keystroke replaces the query.
    if ((watched == Grid_Result || watched == Card_Customer) && key == Qt::Key_Escape) {
        Edt_Find->setFocus();
        Edt_Find->selectAll();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString MirumoWindow::statusText() const {
    return Lbl_Status->text();
}

// The status line joins, in order: the failure, the indexing progress, the result count (or the
// customer total when the query is empty), and the unreadable files. For example, 8 problem files
// show 5 names plus a note for 3 more.
void MirumoWindow::updateStatus() {
    QStringList parts;
    if (!failure_.isEmpty())
        parts << failure_;
    if (indexing_)
        parts << QStringLiteral("索引を作成中です。顧客はすぐに検索でき、対応記録とメモは作成が"
                                "進むにつれて見つかるようになります（%1/%2）")
                     .arg(Prg_Index->value())
                     .arg(Prg_Index->maximum());
    if (!queryEmpty_) {
        parts << QStringLiteral("%1件").arg(shownCount_);
        if (!historySearched_)
            parts << QStringLiteral("索引を開けないため、対応記録とメモは検索していません");
    } else if (customers_ > 0) {
        parts << QStringLiteral("顧客%1件").arg(customers_);
    }
    if (!problems_.isEmpty()) {
        QStringList names = problems_.mid(0, 5);
        if (problems_.size() > 5)
            names << QStringLiteral("ほか%1件").arg(problems_.size() - 5);
        parts << QStringLiteral("読み込めないファイル（後で読み直します）: %1")
                     .arg(names.join(QStringLiteral("、")));
    }
    Lbl_Status->setText(parts.join(QStringLiteral("　／　")));
}

} // namespace kivora::mirumo
