// The list outputs of the follow-up window (workbook, labels, CSV file) and the ledger
// document of the history editor.
#include "Baselines.h"
#include "BenchData.h"
#include "Registry.h"

#include "office/Outputs.h"
#include "store/documents/Labels.h"
#include "store/documents/LedgerDocument.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/queries/OutputRequest.h"
#include "store/records/History.h"
#include "store/records/Masters.h"

#include <QFile>

#include <functional>

namespace kivora::bench {

namespace {

// ---------------------------------------------------------------------------------------
// Workbook and labels of 10,000 follow-up rows against the CSV file of the same rows
// ---------------------------------------------------------------------------------------

constexpr int kOutputRows = 10000;

// One follow-up row (grid columns 1-26) of an entry and its customer.
QStringList followUpRow(const UserLogRow& e, const UserRow& c,
                        const std::function<QString(const QString&)>& partName) {
    QStringList row{e.LogDate, e.Man, e.Syubetsu, e.SNo, e.SName};
    for (const PartUse& part : e.parts)
        row << part.ZNo << partName(part.ZNo) << part.Kataban;
    row << c.UserCD << c.UserName << c.Address << c.Zip << c.Tel1 << c.Tel2;
    return row;
}

// Follow-up rows made from the sample history: every entry with its customer, until
// kOutputRows rows; the same rows feed the workbook, the labels and the CSV file.
QVector<QStringList> makeOutputRows() {
    const MainState s = benchData().main().state();
    const QStringList parts = tableLinesOf(s.ZairyoPath);
    const QHash<QString, qsizetype> partIndex = indexByFirstField(parts);
    const auto partName = [&](const QString& number) {
        const qsizetype i = partIndex.value(number, -1);
        return i < 0 ? QString() : fieldOf(parts[i], 2);
    };
    QVector<QStringList> rows;
    rows.reserve(kOutputRows);
    for (const QString& line : tableLinesOf(s.UserPath)) {
        const UserRow c = UserRow::fromLine(line);
        const Result<TableRead<UserLogRow>> history =
            readCustomerHistory(CustomerFiles(s.DataFolder, c.UserCD).historyPath());
        if (!history.ok())
            continue;
        for (const UserLogRow& e : history->records) {
            rows.append(followUpRow(e, c, partName));
            if (rows.size() == kOutputRows)
                return rows;
        }
    }
    return rows;
}

const QVector<QStringList>& outputRows() {
    static const QVector<QStringList> rows = makeOutputRows();
    return rows;
}

QString outputPath(const QString& name) {
    return benchData().scratchFolder() + name;
}

// Runs the write every round; a failure ends the benchmark with its message.
template <typename Write> void runWrite(benchmark::State& st, Write write) {
    for (auto _ : st) {
        const Status written = write();
        if (!written.ok()) {
            skipWithFailure(st, messageOf(written));
            return;
        }
    }
}

void BM_FollowUpWorkbook(benchmark::State& st) {
    const QVector<QStringList>& rows = outputRows();
    OutputRequest request;
    request.Path = outputPath(QStringLiteral("follow.xlsx"));
    request.AutoFilter = 1;
    request.FreezeHeader = 1;
    runWrite(st, [&] {
        return writeFollowUpWorkbook(rows, request, QStringLiteral("作業"), QStringLiteral("部品"));
    });
    st.counters["rows"] = double(rows.size());
}

void BM_FollowUpLabels(benchmark::State& st) {
    // One label per row: as many labels as the CSV file has rows.
    QVector<MailingLabel> labels;
    for (const QStringList& row : outputRows())
        labels.append({row.value(23), row.value(22), row.value(21)});
    OutputRequest request;
    request.Path = outputPath(QStringLiteral("labels.docx"));
    request.PrintBorders = 1;
    runWrite(st, [&] { return writeLabelDocument(labels, request); });
    st.counters["labels"] = double(labels.size());
}

void BM_FollowUpCsv(benchmark::State& st) {
    const QVector<QStringList>& rows = outputRows();
    const QString path = outputPath(QStringLiteral("follow.csv"));
    runWrite(st, [&] { return writeFollowUpCsv(rows, path); });
    st.counters["rows"] = double(rows.size());
}

// ---------------------------------------------------------------------------------------
// The ledger document of a customer with a long history
// ---------------------------------------------------------------------------------------

// A wait the user does not notice after asking for the document.
constexpr double kUnnoticedMs = 100;

const BenchData::LongHistory* longHistoryOrSkip(benchmark::State& st) {
    const BenchData::LongHistory& history = benchData().longHistory();
    if (!history.error.isEmpty()) {
        skipWithFailure(st, history.error);
        return nullptr;
    }
    return &history;
}

// The history editor's 台帳: the ledger content of the long history (its memo files read)
// and the document written.
void BM_LedgerDocument(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    LedgerSource source;
    source.customer = UserRow::fromLine(QStringLiteral(
        "9000500,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,100-0001,東京都千代田区1-1,03-1111-2222,,20240501"));
    source.dataFolder = stateFor(history->appFolder).DataFolder;
    source.parts =
        masterRecordsFromLines<ZairyoRow>(tableLinesOf(benchData().main().state().ZairyoPath));
    source.sekoWord = QStringLiteral("作業");
    source.zairyoWord = QStringLiteral("部品");
    const QString path = history->appFolder + QStringLiteral("ledger.docx");
    for (auto _ : st) {
        Result<TableRead<UserLogRow>> read = readCustomerHistory(history->files.historyPath());
        if (!read.ok()) {
            skipWithFailure(st, failureMessage(read.failure()));
            return;
        }
        source.entries = std::move(read).value().records;
        const Status written = writeLedgerDocument(buildLedgerDocument(source), path);
        if (!written.ok()) {
            skipWithFailure(st, messageOf(written));
            return;
        }
    }
    st.counters["entries"] = history->entries;
}

// Baseline: the minimal read of every file the ledger reads, the history file, the memo
// files beside it and the parts master.
void BM_LedgerFilesMinimalRead(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    QStringList paths{history->files.historyPath(), benchData().main().state().ZairyoPath};
    for (const QString& line : tableLinesOf(history->files.historyPath())) {
        const QString key = fieldOf(line, 1);
        for (int which : {1, 2})
            if (const QString memo = history->files.memoPath(key, which); QFile::exists(memo))
                paths.append(memo);
    }
    for (auto _ : st) {
        qsizetype lines = minimalReadFiles(paths);
        benchmark::DoNotOptimize(lines);
    }
    st.counters["files"] = double(paths.size());
}

} // namespace

Section outputsSection() {
    return {"Outputs",
            {{"workbook of 10,000 follow-up rows vs the CSV file",
              {"follow_up_workbook_10000", BM_FollowUpWorkbook},
              {"follow_up_csv_10000", BM_FollowUpCsv},
              3.0},
             {"10,000 labels vs the CSV file",
              {"follow_up_labels_10000", BM_FollowUpLabels},
              {"follow_up_csv_10000", BM_FollowUpCsv},
              3.0},
             {"ledger document (500) vs minimal read of its files",
              {"ledger_document_500", BM_LedgerDocument},
              {"ledger_files_minimal_read_500", BM_LedgerFilesMinimalRead},
              0,
              false,
              kUnnoticedMs}},
            {},
            {}};
}

} // namespace kivora::bench
