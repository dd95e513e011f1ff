// The customer import: a 10,000-row spreadsheet export read, checked row by row against
// 10,000 customers and added in one save, beside reading and decoding the same file.
#include "BenchData.h"
#include "Registry.h"

#include "store/files/DelimitedText.h"
#include "store/files/Encoding.h"
#include "store/records/CustomerImport.h"
#include "store/records/DataStore.h"

#include <QDir>
#include <QFile>

namespace kivora::bench {

namespace {

// The number of customers written to User.Tbl before each import. customerLine gives customer i
// the code i + 1 padded to five digits, so codes run from 00001 to 10000.
constexpr int kExistingCustomers = 10000;
// The data rows exportBytes writes below its header; the rows counter reports this number.
constexpr int kImportedRows = 10000;

// Family names, readings and cities are each picked by i modulo the list's size, so they repeat
// every six or five rows. kFamilies and kFamilyKana are in the same order, so a name and its
// reading always stay together.
const QStringList kFamilies{QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("高橋"),
                            QStringLiteral("田中"), QStringLiteral("伊藤"), QStringLiteral("渡辺")};
const QStringList kFamilyKana{QStringLiteral("サトウ"),   QStringLiteral("スズキ"),
                              QStringLiteral("タカハシ"), QStringLiteral("タナカ"),
                              QStringLiteral("イトウ"),   QStringLiteral("ワタナベ")};
const QStringList kCities{QStringLiteral("東京都世田谷区"), QStringLiteral("神奈川県横浜市港北区"),
                          QStringLiteral("大阪府大阪市北区"), QStringLiteral("愛知県名古屋市中区"),
                          QStringLiteral("福岡県福岡市中央区")};

// Builds one User.Tbl line for customer i. For i = 89 it gives code 00089, postal code 150-0089
// and phone 03-1000-0089. The phone's middle part is i / 10000 + 1000, which stays 1000 for every
// i below 10,000.
QString customerLine(int i) {
    return QStringLiteral("%1,%2商店%3,%4ショウテン,150-%5,%6%7-%8,03-%9-%10,,19000101")
        .arg(i + 1, 5, 10, QChar(u'0'))
        .arg(kFamilies[i % kFamilies.size()])
        .arg(i)
        .arg(kFamilyKana[i % kFamilyKana.size()])
        .arg(i % 10000, 4, 10, QChar(u'0'))
        .arg(kCities[i % kCities.size()])
        .arg(i % 30 + 1)
        .arg(i % 17 + 1)
        .arg(i / 10000 + 1000)
        .arg(i % 10000, 4, 10, QChar(u'0'));
}

// An address-book export: a header, the address in parts, a cell on two lines now and
// then, codes left to the program, some rows with problems (a postal code that lost its
// zero, a missing reading, a phone of a registered customer).
QByteArray exportBytes() {
    // The header names the seven columns that every data row fills, and mappingFromHeader later
    // reads the column mapping from it.
    QString text =
        QStringLiteral("氏名,フリガナ,郵便番号,都道府県・市区町村,番地,電話番号,携帯\r\n");
    for (int i = 0; i < kImportedRows; ++i) {
        // Every 97th row (i = 0, 97, 194, ...) gets the five-digit 60001. The others get 1000000 +
        // i, so i = 5 gives 1000005.
        const QString zip = i % 97 == 0 ? QStringLiteral("60001")
                                        : QStringLiteral("%1").arg(1000000 + i, 7, 10, QChar(u'0'));
        // Every 101st row, starting at i = 0, has an empty reading.
        const QString kana = i % 101 == 0 ? QString() : QStringLiteral("ヤマグチ%1").arg(i);
        // Every 50th row quotes its street cell with a CRLF inside, so the reader must keep that
        // line break within one cell. For i = 50 the cell is 5-1, a line break, then the building
        // name with 50.
        const QString street =
            i % 50 == 0 ? QStringLiteral("\"%1-%2\r\nコーポ%3\"").arg(i % 9).arg(i % 7).arg(i)
                        : QStringLiteral("%1-%2").arg(i % 9).arg(i % 7);
        // Every 89th row's phone is built the same way customerLine builds it for the same i, so
        // it matches a registered customer. The other rows use the 045 form with middle part i /
        // 10000 + 500.
        const QString phone = i % 89 == 0 ? QStringLiteral("03-%1-%2")
                                                .arg(i / 10000 + 1000)
                                                .arg(i % 10000, 4, 10, QChar(u'0'))
                                          : QStringLiteral("045-%1-%2")
                                                .arg(i / 10000 + 500)
                                                .arg(i % 10000, 4, 10, QChar(u'0'));
        // The five-argument arg fills %2 to %6 in one pass. The last arg then fills %7 with i
        // modulo 10000, padded to four digits.
        text += QStringLiteral("山口%1,%2,%3,%4,%5,%6,090-0000-%7\r\n")
                    .arg(i)
                    .arg(kana, zip, kCities[i % kCities.size()], street, phone)
                    .arg(i % 10000, 4, 10, QChar(u'0'));
    }
    // The text is built as a QString and encoded to CP932 only once, at the end.
    return toCp932(text);
}

// A program folder with 10,000 customers in User.Tbl and the export beside it.
class ImportFolder {
public:
    // Both folders are created before any file is written into the temporary folder.
    ImportFolder() {
        QDir().mkpath(state().DataFolder);
        QDir().mkpath(state().BkupSystemFolder);
        QStringList lines;
        for (int i = 0; i < kExistingCustomers; ++i)
            lines.append(customerLine(i));
        // The table's bytes are kept in memory so restoreTable can write the same 10,000 customers
        // back before each round. The last line also ends in CRLF.
        table_ = toCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        writeFile(exportPath(), exportBytes());
        restoreTable();
    }
    // Derived from the temporary folder's path on each call, so every caller gets its own
    // MainState for the same folder.
    MainState state() const { return stateFor(dir_.path()); }
    QString exportPath() const { return dir_.path() + QStringLiteral("/export.csv"); }
    // Overwrites User.Tbl with the original bytes, dropping any rows an earlier import added. This
    // way each measured import checks against the same 10,000 customers.
    void restoreTable() const { writeFile(state().UserPath, table_); }

private:
    // A file that cannot be opened is left unwritten, and nothing reports it.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    // Removed together with its contents when the ImportFolder is destroyed.
    QTemporaryDir dir_;
    QByteArray table_;
};

// Built on first use and then shared by all four benchmarks, so the export and the table are
// generated only once per process.
ImportFolder& importFolder() {
    static ImportFolder folder;
    return folder;
}

void BM_ImportCheckAndSave(benchmark::State& st) {
    ImportFolder& folder = importFolder();
    qsizetype added = 0;
    for (auto _ : st) {
        // Restoring the table and reading it into a new DataStore are kept out of the measured
        // time.
        st.PauseTiming();
        folder.restoreTable();
        MainState state = folder.state();
        DataStore store(state);
        st.ResumeTiming();

        const Result<DelimitedTable> table = readDelimitedFile(folder.exportPath());
        if (!table.ok()) {
            skipWithFailure(st, failureMessage(table.failure()));
            return;
        }
        // exportBytes always writes the header as the first row, so the front row exists whenever
        // the read succeeded. headerRow is then set so the mapping treats that row as the header.
        ImportMapping mapping = mappingFromHeader(table->rows.front());
        mapping.headerRow = true;
        const ImportPlan plan = planCustomerImport(*table, mapping, store.customers());
        if (const Status saved = applyCustomerImport(store, plan); !saved) {
            skipWithFailure(st, failureMessage(saved.failure()));
            return;
        }
        // Only the last round's count is reported. Every round starts from the same table and
        // file, so each round plans from the same input.
        added = plan.toAdd.size();
    }
    st.counters["rows"] = kImportedRows;
    st.counters["added"] = double(added);
}

// The baseline for the import: the export is read and decoded each round, with no parsing,
// checking or saving.
void BM_ReadAndDecodeExport(benchmark::State& st) {
    ImportFolder& folder = importFolder();
    for (auto _ : st) {
        QFile file(folder.exportPath());
        if (!file.open(QIODevice::ReadOnly)) {
            skipWithFailure(st, file.errorString());
            return;
        }
        benchmark::DoNotOptimize(decodeFileBytes(file.readAll()));
    }
    st.counters["rows"] = kImportedRows;
}

// The parts of the import alone, to find where its time goes.
void BM_ImportParseOnly(benchmark::State& st) {
    ImportFolder& folder = importFolder();
    for (auto _ : st)
        benchmark::DoNotOptimize(readDelimitedFile(folder.exportPath()));
}

// Everything before the loop is set up once and untimed, so only planCustomerImport is measured.
// existing refers into store, which lives until the function returns.
void BM_ImportCheckOnly(benchmark::State& st) {
    ImportFolder& folder = importFolder();
    folder.restoreTable();
    MainState state = folder.state();
    DataStore store(state);
    const Result<DelimitedTable> table = readDelimitedFile(folder.exportPath());
    if (!table.ok()) {
        skipWithFailure(st, failureMessage(table.failure()));
        return;
    }
    ImportMapping mapping = mappingFromHeader(table->rows.front());
    mapping.headerRow = true;
    const QVector<UserRow>& existing = store.customers();
    for (auto _ : st)
        benchmark::DoNotOptimize(planCustomerImport(*table, mapping, existing));
}

} // namespace

// The full import is paired with the read-and-decode baseline. The parse-only and check-only parts
// are listed separately.
Section importSection() {
    return {"Customer import",
            {{"import 10,000 rows (read, check against 10,000 customers, one save) vs read and "
              "decode the file",
              {"import_10k_rows", BM_ImportCheckAndSave},
              {"read_decode_import_file", BM_ReadAndDecodeExport},
              0,
              false,
              2000.0}},
            {},
            {{"import_parse_10k", BM_ImportParseOnly}, {"import_check_10k", BM_ImportCheckOnly}}};
}

} // namespace kivora::bench
