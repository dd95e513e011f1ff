// The duplicate warning of the header editor: the check of one customer against 100,000
// listed customers, beside a single look-up of phone digits in a hash.
#include "Registry.h"

#include "store/records/DuplicateIndex.h"

#include <QHash>

namespace kivora::bench {

namespace {

// This local count shadows the main set's kCustomers inside this file.
constexpr int kCustomers = 100000;

// Customers spread over a few hundred readings and cities, so some keys are shared the
// way family names and towns are.
const QVector<UserRow>& listedCustomers() {
    // The list is built once per process and shared by all three benchmarks.
    static const QVector<UserRow> customers = [] {
        static const QStringList families{QStringLiteral("サトウ"),   QStringLiteral("スズキ"),
                                          QStringLiteral("タカハシ"), QStringLiteral("タナカ"),
                                          QStringLiteral("ワタナベ"), QStringLiteral("イトウ"),
                                          QStringLiteral("ヤマモト"), QStringLiteral("ナカムラ")};
        static const QStringList givens{QStringLiteral("タロウ"),   QStringLiteral("ハナコ"),
                                        QStringLiteral("イチロウ"), QStringLiteral("ケイコ"),
                                        QStringLiteral("ヒロシ"),   QStringLiteral("ユミ")};
        static const QStringList cities{
            QStringLiteral("東京都世田谷区"),       QStringLiteral("東京都港区"),
            QStringLiteral("神奈川県横浜市港北区"), QStringLiteral("大阪府大阪市北区"),
            QStringLiteral("愛知県名古屋市中区"),   QStringLiteral("埼玉県川口市")};
        QVector<UserRow> rows;
        rows.reserve(kCustomers);
        for (int i = 0; i < kCustomers; ++i) {
            // The family name changes with every index, the given name every 8 indices, and a
            // suffix from 0 to 96 is appended. For i=13 this is families[5], givens[1] and "13".
            const QString kana = families[i % families.size()] + u' ' +
                                 givens[(i / 8) % givens.size()] + QString::number(i % 97);
            // The city changes every 48 customers. For i=100 this is cities[2] followed by
            // "1-10-15".
            const QString address = cities[(i / 48) % cities.size()] +
                                    QStringLiteral("1-%1-%2").arg(i % 30).arg(i % 17);
            rows.append(
                {QString::number(i + 1), QStringLiteral("顧客") + QString::number(i), kana,
                 QStringLiteral("150-0001"), address,
                 QStringLiteral("03-%1-%2")
                     .arg(i / 10000, 4, 10, QChar(u'0'))
                     .arg(i % 10000, 4, 10, QChar(u'0')),
                 i % 3 == 0 ? QStringLiteral("090-%1-0000").arg(i, 4, 10, QChar(u'0')) : QString(),
                 QStringLiteral("19000101")});
        }
        return rows;
    }();
    return customers;
}

// Its Tel1 has the same digits as the Tel1 of listed customer 50005, which is "03-0005-0005".
UserRow candidate() {
    // Matches one listed customer by phone and a few by reading.
    return {QStringLiteral("new"),
            QStringLiteral("新規"),
            QStringLiteral("さとう たろう5"),
            QStringLiteral("150-0001"),
            QStringLiteral("東京都世田谷区桜新町1-2-3"),
            QStringLiteral("(03)0005-0005"),
            QString(),
            {}};
}

void BM_DuplicateCheck(benchmark::State& st) {
    // The index is built before the loop, so only the query is timed.
    const DuplicateIndex index(listedCustomers());
    const UserRow newCustomer = candidate();
    for (auto _ : st)
        benchmark::DoNotOptimize(index.probableDuplicates(newCustomer));
    st.counters["customers"] = double(index.size());
}

void BM_PhoneHashLookup(benchmark::State& st) {
    // The hash is filled outside the loop, and every Tel1 is unique, so each key holds one index.
    // The value is -1 when a number is not found.
    QHash<QString, int> byPhone;
    byPhone.reserve(kCustomers);
    const QVector<UserRow>& customers = listedCustomers();
    for (int i = 0; i < customers.size(); ++i)
        byPhone.insert(DuplicateIndex::phoneDigits(customers[i].Tel1), i);
    const QString phone = candidate().Tel1;
    for (auto _ : st)
        benchmark::DoNotOptimize(byPhone.value(DuplicateIndex::phoneDigits(phone), -1));
}

void BM_DuplicateIndexBuild(benchmark::State& st) {
    const QVector<UserRow>& customers = listedCustomers();
    for (auto _ : st) {
        // A fresh index is built in every iteration, so the timing covers building from all
        // 100,000 rows.
        DuplicateIndex index(customers);
        benchmark::DoNotOptimize(index);
    }
    st.counters["customers"] = double(customers.size());
}

} // namespace

Section duplicateSection() {
    return {"Duplicate warning",
            {{"duplicate check (100,000 customers) vs one phone-hash look-up",
              {"duplicate_check_100k", BM_DuplicateCheck},
              {"phone_hash_lookup_100k", BM_PhoneHashLookup},
              0,
              false,
              10.0}},
            {},
            {{"duplicate_index_build_100k", BM_DuplicateIndexBuild}}};
}

} // namespace kivora::bench
