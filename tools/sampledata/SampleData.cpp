/*
 * Writes a reproducible sample data set into a new folder: postal-code tables, staff and
 * entry-kind lists, work and part masters, customers, per-customer histories with memo and
 * attachment-list files, the schedule file and region settings. writeSampleData runs a Generator
 * once; run() checks the options, creates the folders, then calls the writers in a fixed chain,
 * where later steps read vectors filled by earlier ones: areas for customers, works, parts and
 * staff for entries. Customers' last dates are set while histories are written, so customers are
 * written after histories. All randomness comes from Random, seeded per stream, and every file
 * goes through DataWriter, which stops at the first failure.
 */
#include "SampleData.h"

#include "SampleVocabulary.h"

#include "store/app/Settings.h"
#include "store/files/Encoding.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/GridSort.h"
#include "store/records/Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace kivora::sample {

namespace {

// splitmix64. The standard distributions are avoided on purpose: their results differ
// between library implementations, and the data must be the same everywhere.
class Random {
public:
    // Mixes seed, then stream, then index in turn, so every (seed, stream, index) triple starts an
    // unrelated sequence while the same triple always repeats it.
    Random(quint64 seed, quint64 stream, quint64 index = 0)
        : state_(mix(mix(mix(seed) ^ stream) ^ index)) {}

    // The state only advances by a fixed increment; the scrambling is applied to the returned
    // copy, not kept in the state.
    quint64 next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return mix(state_);
    }
    // 0 <= result < n (0 when n <= 0).
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are inclusive: between(1, 5) is 1 + below(5), giving 1 to 5. When hi < lo, below
    // gets a count of zero or less and the result is lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(0) is never true and chance(100) is always true, because below(100) lies in 0..99.
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T& pick(std::span<const T> items) {
        return items[size_t(below(int(items.size())))];
    }
    // Fisher-Yates from the back: each slot swaps with a random earlier or equal slot, so the same
    // generator state always gives the same permutation.
    template <class T> void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(below(int(i)))]);
    }
    // Each digit is drawn separately, so the text may start with 0; digits(0) gives an empty
    // string.
    QString digits(int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + below(10));
        return text;
    }

private:
    static quint64 mix(quint64 z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    quint64 state_;
};

// Each part of the data draws from its own stream, and per-customer streams are indexed
// by the customer, so changing one size leaves the rest of the data as it was.
enum Stream : quint64 {
    // The values feed the seeds, so renumbering or reordering these streams changes all generated
    // data.
    PostalStream = 1,
    StaffStream,
    WorkStream,
    PartStream,
    CustomerStream,
    CountStream,
    HistoryStream,
};

// One postal area: a seven-digit code plus the place names and the landline area code used for
// customers living there.
struct PostalArea {
    QString code; // seven digits
    QString prefecture, city, town;
    QStringView areaCode;
    // Joined without separators; makeCustomers appends the block number directly after it.
    QString address() const { return prefecture + city + town; }
};

struct Work {
    QString number, name;
    // Inspection cycle in days; 0 means none, and such works are left out of cycledWorks_.
    int cycle = 0;
};

struct Part {
    // modelPrefix holds three random capital letters that start every model number made for this
    // part.
    QString number, modelPrefix;
};

struct Customer {
    QString code, name, kana, zip, address, tel1, tel2;
    // Keeps the no-last-date value until writeHistory replaces it with the latest entry date as
    // yyyyMMdd.
    QString lastDate = UserRow::noLastDate();
    // Index into staff_; makeEntry uses it for most of this customer's entries.
    int mainStaff = 0;
};

// A history entry's key: the entry date and the second of the day it was first saved.
struct EntryStamp {
    QDate date;
    int second = 0;
    bool operator<(const EntryStamp& other) const {
        // Orders by date, then by second of the day; entryStamps relies on this for sorting and
        // for spotting equal keys.
        return date != other.date ? date < other.date : second < other.second;
    }
    EntryStamp nextSecond() const {
        // Rolls over at midnight: second 86399 becomes second 0 of the next day.
        return second + 1 < 24 * 3600 ? EntryStamp{date, second + 1}
                                      : EntryStamp{date.addDays(1), 0};
    }
    QString logKey() const {
        // Second 3661 becomes time 01:01:01, so the key is the date as yyyyMMdd, an underscore and
        // 010101.
        const QTime time = QTime(0, 0).addSecs(second);
        return date.toString(QStringLiteral("yyyyMMdd")) + u'_' +
               time.toString(QStringLiteral("HHmmss"));
    }
};

// Slash-separated date form used in table fields, unlike the compact form of log keys and last
// dates.
QString tableDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Relative frequency of the default entry kinds, in their list order.
constexpr std::array<int, 15> kKindWeights{8, 6, 12, 25, 6, 4, 3, 10, 5, 1, 8, 3, 5, 3, 1};

// Walks the weights while subtracting them from the roll: with weights {40, 30, 15} a roll of 55
// passes the first (55 - 40 = 15) and stops at index 1. With no weights or all-zero weights the
// result is 0.
int weightedIndex(Random& rng, std::span<const int> weights) {
    int total = 0;
    for (int w : weights)
        total += w;
    int roll = rng.below(total);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (roll < weights[i])
            return int(i);
        roll -= weights[i];
    }
    return 0;
}

// Turns ASCII digits into their fullwidth forms (offset from U+FF10) and the hyphen into the
// fullwidth hyphen-minus, leaving other characters alone; "1-2-3" becomes its fullwidth twin.
QString toFullWidthDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'0' && c <= u'9')
            c = QChar(c.unicode() - u'0' + 0xFF10);
        else if (c == u'-')
            c = QChar(0xFF0D);
    }
    return out;
}

// Writes new files into the data folder, encoded as the program writes its tables.
// Files are opened "new only", so an existing file is never replaced.
class DataWriter {
public:
    explicit DataWriter(QString dataFolder) : folder_(std::move(dataFolder)) {}

    // Table written line by line: CR LF after every line.
    bool writeLines(const QString& name, const QStringList& lines) {
        // Each line, the last one included, ends with CR LF.
        return writeText(name, joinLinesCrLf(lines));
    }
    // Whole text as typed (line breaks made CR LF, none added at the end).
    bool writeTyped(const QString& name, const QString& text) {
        // Line breaks become CR LF, with none added at the end.
        return writeText(name, normalizeToCrLf(text));
    }
    const QString& error() const { return error_; }

private:
    // The first failure is sticky: later calls return false without touching disk, so error()
    // always names the first file that could not be written. Text that needs another encoding than
    // CP932 is refused rather than written in it.
    bool writeText(const QString& name, const QString& text) {
        if (!error_.isEmpty())
            return false;
        TextEncoding used = TextEncoding::Cp932;
        const QByteArray bytes = encodeFileText(text, TextEncoding::Cp932, &used);
        if (used != TextEncoding::Cp932)
            return fail(name, QStringLiteral("text not representable in code page 932"));
        QFile file(folder_ + name);
        // NewOnly makes the open fail when the file already exists.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(name, file.errorString());
        // A short write or a failed flush counts as a failure, so a partly written file is
        // reported.
        if (file.write(bytes) != bytes.size() || !file.flush())
            return fail(name, file.errorString());
        return true;
    }
    bool fail(const QString& name, const QString& detail) {
        // The message carries the full path, folder plus file name.
        error_ = QStringLiteral("cannot write %1: %2").arg(folder_ + name, detail);
        return false;
    }

    QString folder_;
    QString error_;
};

// Single-use builder: run() fills the vectors below step by step, and each step draws from its own
// Random stream so that steps do not disturb each other.
class Generator {
public:
    // folder_ gets a trailing slash so names can be appended directly. writer_ is declared after
    // dataFolder_, so it is built from the finished data path; reordering those members would
    // break this.
    Generator(const QString& folder, const SampleDataOptions& options)
        : options_(options), folder_(withTrailingSlash(folder)),
          dataFolder_(folder_ + QStringLiteral("Data/")), writer_(dataFolder_) {}

    SampleDataSummary run() {
        // Option and folder failures return early with their own message and write nothing.
        if (!checkOptions() || !prepareFolders())
            return summary_;
        // Short-circuits at the first false step. makeCustomers never fails; it sits in the chain
        // for ordering, after the masters and before the histories that read customers.
        const bool written = writePostalTables() && writeStaffAndKinds() && writeWorks() &&
                             writeParts() && makeCustomers() && writeHistories() &&
                             writeCustomers() && writeSchedule() && writeSizeIni();
        // Steps that set their own message through failWith keep it; otherwise the failure came
        // from a file write and the writer's message is used.
        if (!written && summary_.error.isEmpty())
            summary_.error = writer_.error();
        return summary_;
    }

private:
    bool failWith(const QString& message) {
        summary_.error = message;
        return false;
    }

    bool checkOptions() {
        const SampleDataOptions& o = options_;
        if (o.customers < 0 || o.entries < 0 || o.schedule < 0 || o.works < 0 || o.parts < 0)
            return failWith(QStringLiteral("sizes must not be negative"));
        if (!o.today.isValid())
            return failWith(QStringLiteral("today is not a valid date"));
        // Entries are spread over customers and pick a work each, so either list being empty while
        // entries are asked for is rejected here. Zero parts is allowed, since addParts then adds
        // none.
        if (o.customers == 0 && o.entries > 0)
            return failWith(QStringLiteral("history entries need at least one customer"));
        if (o.works == 0 && o.entries > 0)
            return failWith(QStringLiteral("history entries need at least one work"));
        return true;
    }

    bool prepareFolders() {
        QDir data(dataFolder_);
        // Any entry in Data, hidden or system files included, counts as occupied. An empty
        // existing folder is accepted, and mkpath succeeds on folders that already exist.
        if (data.exists() &&
            !data.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return failWith(QStringLiteral("%1 already holds files; choose a new folder")
                                .arg(QDir::toNativeSeparators(dataFolder_)));
        for (const QString& name :
             {QStringLiteral("Data"), QStringLiteral("Bkup"), QStringLiteral("BkupSystem")}) {
            if (!QDir().mkpath(folder_ + name))
                return failWith(QStringLiteral("cannot create %1").arg(folder_ + name));
        }
        return true;
    }

    // --- postal-code tables -------------------------------------------------------------

    std::vector<PostalArea> makeAreas(std::span<const Prefecture> prefectures, int count,
                                      Random& rng, QSet<QString>& usedCodes) {
        struct Combination {
            const Prefecture* prefecture;
            int city;
            QStringView town;
        };
        std::vector<Combination> combinations;
        for (const Prefecture& p : prefectures)
            for (int c = 0; c < int(p.cities.size()); ++c)
                for (QStringView town : townNames())
                    combinations.push_back({&p, c, town});
        rng.shuffle(combinations);
        combinations.resize(std::min(combinations.size(), size_t(std::max(count, 1))));

        std::vector<PostalArea> areas;
        areas.reserve(combinations.size());
        for (const Combination& comb : combinations) {
            const Prefecture& p = *comb.prefecture;
            // Every city owns one three-digit prefix of its prefecture's range.
            const int span = p.lastPrefix - p.firstPrefix + 1;
            // Splits the prefecture's prefix range evenly over its cities: with prefixes 100 to
            // 109 and 5 cities, span is 10 and city 2 gets 100 + 2 * 10 / 5 = 104.
            const int prefix = p.firstPrefix + comb.city * span / int(p.cities.size());
            QString code;
            // Redraws the four random digits until the code is new; each prefix has 10,000
            // possible codes.
            do {
                code = QString::number(prefix) + rng.digits(4);
            } while (usedCodes.contains(code));
            usedCodes.insert(code);
            areas.push_back({code, p.name.toString(), p.cities[size_t(comb.city)].toString(),
                             comb.town.toString(), p.areaCode});
        }
        std::sort(areas.begin(), areas.end(),
                  [](const PostalArea& a, const PostalArea& b) { return a.code < b.code; });
        return areas;
    }

    bool writePostalTable(const QString& name, const std::vector<PostalArea>& areas) {
        QStringList lines;
        lines.reserve(qsizetype(areas.size()));
        for (const PostalArea& a : areas)
            lines.append(a.code + u',' + a.prefecture + u',' + a.city + u',' + a.town);
        return writer_.writeLines(name, lines);
    }

    bool writePostalTables() {
        Random rng(options_.seed, PostalStream);
        QSet<QString> usedCodes;
        // About four customers share a postal area, as in a contractor's home region.
        const int total = std::max(60, options_.customers / 4);
        kanto_ = makeAreas(kantoPrefectures(), total * 2 / 3, rng, usedCodes);
        kansai_ = makeAreas(kansaiPrefectures(), total - total * 2 / 3, rng, usedCodes);
        summary_.postalCodes = int(kanto_.size() + kansai_.size());
        return writePostalTable(QStringLiteral("Zip3.Tbl"), kanto_) &&
               writePostalTable(QStringLiteral("Zip5.Tbl"), kansai_);
    }

    // --- reference lists and masters -------------------------------------------------------

    bool writeStaffAndKinds() {
        Random rng(options_.seed, StaffStream);
        // 5 staff plus one per thousand customers, kept between 5 and 15: 3,000 customers give 8.
        const int count = std::clamp(5 + options_.customers / 1000, 5, 15);
        QSet<QString> taken;
        // Drawn names that repeat are skipped, so the loop runs until count distinct names exist.
        while (staff_.size() < count) {
            const QStringView family = rng.pick(surnames()).text;
            const QStringView given = rng.pick(givenNames()).text;
            const QString name = family.toString() + u'　' + given.toString();
            if (!taken.contains(name)) {
                taken.insert(name);
                staff_.append(name);
            }
        }
        kinds_ = defaultSyubetsuKinds();
        // Both lists are saved by the settings dialog as whole texts.
        return writer_.writeTyped(QStringLiteral("Man.Tbl"), staff_.join(QStringLiteral("\r\n"))) &&
               writer_.writeTyped(QStringLiteral("Syubetsu.Tbl"),
                                  kinds_.join(QStringLiteral("\r\n")));
    }

    QString pastDate(Random& rng, int maxDaysBack) {
        // Between 1 and maxDaysBack days before today; never today itself.
        return tableDate(options_.today.addDays(-rng.between(1, maxDaysBack)));
    }

    // Marks a master row as cancelled, with a cancellation date within the last three years and a
    // reason.
    void cancelFields(Random& rng, QString& mark, QString& date, QString& reason) {
        mark = QStringLiteral("取消");
        date = pastDate(rng, 3 * 365);
        reason = rng.pick(cancelReasons()).toString();
    }

    // Master lines sorted by number in the grid order, as the maintenance window saves them.
    bool writeSortedByNumber(const QString& name, const QStringList& numbers,
                             const QStringList& lines) {
        QStringList sorted;
        sorted.reserve(lines.size());
        for (int i : gridSortOrder(numbers))
            sorted.append(lines[i]);
        return writer_.writeLines(name, sorted);
    }

    // Rounds down to whole hundreds: 12,345 becomes 12,300.
    int priceFor(Random& rng, int low, int high) { return rng.between(low, high) / 100 * 100; }

    // Work i takes the shuffled object and action pair at i modulo the pair count; after the first
    // round names get a round suffix, so with 40 pairs work index 45 is in round 2. Cancelled
    // works stay in the file and in allWorks_ but not in works_.
    bool writeWorks() {
        Random rng(options_.seed, WorkStream);
        std::vector<std::pair<QStringView, WorkAction>> kinds;
        for (QStringView object : workObjects())
            for (const WorkAction& action : workActions())
                kinds.push_back({object, action});
        rng.shuffle(kinds);

        QStringList numbers, lines;
        for (int i = 0; i < options_.works; ++i) {
            const auto& [object, action] = kinds[size_t(i) % kinds.size()];
            Work work;
            work.number = QString::number(i + 1);
            work.name = object.toString() + action.name.toString();
            if (size_t(i) >= kinds.size())
                work.name += u' ' + QString::number(i / int(kinds.size()) + 1) + u'型';
            // One work in ten gets an unusual cycle from kOddCycles; the rest use the action's
            // usual cycle.
            work.cycle =
                rng.chance(10) ? rng.pick(std::span<const int>(kOddCycles)) : action.cycleDays;

            SekoRow row;
            row.SNo = work.number;
            row.SName = work.name;
            row.Mekar = rng.pick(makers()).toString();
            // No model number is made when the picked maker is empty.
            row.MekarNo = row.Mekar.isEmpty() ? QString() : modelNumber(rng, QStringLiteral("KS"));
            row.Cycle = QString::number(work.cycle);
            const int price = priceFor(rng, 3000, 600000);
            row.Teika = QString::number(price);
            // The selling price is 75 to 100 percent of list, rounded down to hundreds: 12,300 at
            // 80 percent is 9,840, stored as 9,800.
            row.Hanbaika = QString::number(price * rng.between(75, 100) / 100 / 100 * 100);
            row.Comment = rng.pick(workComments()).toString();
            if (rng.chance(8))
                cancelFields(rng, row.Torikesi, row.TorikesiDate, row.TorikesiRiyu);
            else
                works_.push_back(work); // history entries name works that are in use
            numbers.append(row.SNo);
            lines.append(row.toLine());
            allWorks_.push_back(work);
        }
        // If every work was cancelled all works are used instead, and if none has a cycle,
        // scheduled entries fall back to the same pool.
        if (works_.empty())
            works_ = allWorks_;
        for (const Work& w : works_)
            if (w.cycle > 0)
                cycledWorks_.push_back(w);
        if (cycledWorks_.empty())
            cycledWorks_ = works_;
        summary_.works = options_.works;
        return writeSortedByNumber(QStringLiteral("Sekou.Tbl"), numbers, lines);
    }

    QString modelNumber(Random& rng, const QString& letters) {
        // Prefix, hyphen, three or four digits, and half the time a capital letter, e.g.
        // "KS-1234A".
        QString model = letters + u'-' + rng.digits(rng.between(3, 4));
        if (rng.chance(50))
            model += QChar(u'A' + rng.below(26));
        return model;
    }

    QString randomLetters(Random& rng, int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'A' + rng.below(26));
        return text;
    }

    // Built like writeWorks, but every part is kept for entries, cancelled or not. Numbers are
    // zero-padded, so part 7 is "P0007".
    bool writeParts() {
        Random rng(options_.seed, PartStream);
        std::vector<std::pair<QStringView, QStringView>> kinds;
        for (QStringView name : partNames())
            for (QStringView variant : partVariants())
                kinds.push_back({name, variant});
        rng.shuffle(kinds);

        QStringList numbers, lines;
        for (int i = 0; i < options_.parts; ++i) {
            const auto& [name, variant] = kinds[size_t(i) % kinds.size()];
            Part part{QStringLiteral("P%1").arg(i + 1, 4, 10, QChar(u'0')), randomLetters(rng, 3)};
            ZairyoRow row;
            row.SNo = part.number;
            row.SName = name.toString() + variant.toString();
            if (size_t(i) >= kinds.size())
                row.SName += u' ' + QString::number(i / int(kinds.size()) + 1) + u'号';
            row.Mekar = rng.pick(makers()).toString();
            row.MekarNo = modelNumber(rng, part.modelPrefix);
            const int price = priceFor(rng, 200, 80000);
            row.Teika = QString::number(price);
            // Three in ten parts have no selling price; the rest get 90 percent of list rounded
            // down to tens.
            row.Hanbaika = rng.chance(30) ? QString() : QString::number(price * 9 / 10 / 10 * 10);
            row.Comment = rng.chance(85) ? QString() : QStringLiteral("在庫僅少");
            if (rng.chance(6))
                cancelFields(rng, row.Torikesi, row.TorikesiDate, row.TorikesiRiyu);
            numbers.append(row.SNo);
            lines.append(row.toLine());
            parts_.push_back(part);
        }
        summary_.parts = options_.parts;
        return writeSortedByNumber(QStringLiteral("Zairyo.Tbl"), numbers, lines);
    }

    // --- customers ---------------------------------------------------------------------------

    const PostalArea& pickArea(Random& rng) {
        // Areas come from the first table 65 percent of the time, or always from whichever table
        // is not empty.
        const bool kanto = kansai_.empty() || (!kanto_.empty() && rng.chance(65));
        const std::vector<PostalArea>& areas = kanto ? kanto_ : kansai_;
        return areas[size_t(rng.below(int(areas.size())))];
    }

    QString blockNumber(Random& rng) {
        // The three numbers are drawn before the style, so each style uses the same draws. Half
        // the addresses use plain ASCII hyphens, a quarter the kanji form, a quarter fullwidth
        // digits.
        const int chome = rng.between(1, 5), ban = rng.between(1, 30), go = rng.between(1, 20);
        switch (rng.below(4)) {
        case 0:
            return QStringLiteral("%1丁目%2番%3号").arg(chome).arg(ban).arg(go);
        case 1:
            return toFullWidthDigits(QStringLiteral("%1-%2-%3").arg(chome).arg(ban).arg(go));
        default:
            return QStringLiteral("%1-%2-%3").arg(chome).arg(ban).arg(go);
        }
    }

    // An area code of two characters leaves a four-digit exchange, so the number has 2 + 4 + 4 =
    // 10 digits.
    QString landline(Random& rng, QStringView areaCode) {
        // Ten digits in all: the local exchange takes what the area code leaves.
        const int exchangeDigits = 6 - int(areaCode.size());
        // Local exchange numbers never start with 0 or 1.
        const QChar lead(u'2' + rng.below(8));
        const QString exchange = lead + rng.digits(exchangeDigits - 1);
        const QString subscriber = rng.digits(4);
        return areaCode.toString() + u'-' + exchange + u'-' + subscriber;
    }

    void setCustomerName(Random& rng, Customer& c) {
        // Fifteen percent are companies: the legal form goes before or after the stem, and the
        // reading covers the stem only. People's names and readings use a fullwidth space between
        // family and given name.
        if (rng.chance(15)) {
            const Reading& stem = rng.pick(companyStems());
            static constexpr QStringView kForms[] = {u"株式会社", u"有限会社", u"㈱"};
            const QString form = rng.pick(std::span<const QStringView>(kForms)).toString();
            c.name = rng.chance(50) ? form + stem.text.toString() : stem.text.toString() + form;
            c.kana = stem.kana.toString();
            return;
        }
        const Reading& family = rng.pick(surnames());
        const Reading& given = rng.pick(givenNames());
        c.name = family.text.toString() + u'　' + given.text.toString();
        c.kana = family.kana.toString() + u'　' + given.kana.toString();
    }

    bool makeCustomers() {
        customers_.reserve(size_t(options_.customers));
        for (int i = 0; i < options_.customers; ++i) {
            // Each customer gets its own stream indexed by i, so its draws do not depend on how
            // many draws earlier customers made.
            Random rng(options_.seed, CustomerStream, quint64(i));
            Customer c;
            c.code = QString::number(i + 1);
            setCustomerName(rng, c);
            const PostalArea& area = pickArea(rng);
            // A few customers were entered without a postal code.
            c.zip =
                rng.chance(2) ? UserRow::emptyZip() : area.code.left(3) + u'-' + area.code.mid(3);
            c.address = area.address() + blockNumber(rng);
            if (rng.chance(20)) {
                const QStringView building = rng.pick(buildingNames());
                const int floor = rng.between(1, 8);
                const int room = floor * 100 + rng.between(1, 12);
                c.address += u' ' + building.toString() + u' ' + QString::number(room);
            }
            c.tel1 = rng.chance(93) ? landline(rng, area.areaCode) : QString();
            if (rng.chance(40)) {
                const int prefix = rng.pick(std::span<const int>(kMobilePrefixes));
                const QString exchange = rng.digits(4);
                const QString subscriber = rng.digits(4);
                c.tel2 = QStringLiteral("0%1-%2-%3").arg(prefix).arg(exchange, subscriber);
            }
            // staff_ was filled before this step and holds at least five names.
            c.mainStaff = rng.below(int(staff_.size()));
            customers_.push_back(c);
        }
        summary_.customers = options_.customers;
        return true;
    }

    // Runs after writeHistories, which set the last dates written here.
    bool writeCustomers() {
        QStringList codes, lines;
        for (const Customer& c : customers_) {
            codes.append(c.code);
            lines.append(
                UserRow{c.code, c.name, c.kana, c.zip, c.address, c.tel1, c.tel2, c.lastDate}
                    .toLine());
        }
        return writeSortedByNumber(QStringLiteral("User.Tbl"), codes, lines);
    }

    // --- history entries and the schedule -------------------------------------------------

    // Entries per customer: most customers have a handful, some many, a few none yet.
    std::vector<int> entryCounts() {
        Random rng(options_.seed, CountStream);
        std::vector<qint64> cumulative;
        cumulative.reserve(customers_.size());
        qint64 total = 0;
        for (size_t i = 0; i < customers_.size(); ++i) {
            int weight = rng.chance(5) ? 0 : 1 + rng.below(4);
            if (weight > 0 && rng.chance(10))
                weight += rng.below(30);
            total += weight;
            cumulative.push_back(total);
        }
        if (total == 0 && !cumulative.empty()) {
            std::fill(cumulative.begin(), cumulative.end(), 0);
            cumulative.back() = total = 1;
        }
        std::vector<int> counts(customers_.size(), 0);
        for (int e = 0; e < options_.entries; ++e) {
            const qint64 roll = qint64(rng.next() % quint64(total));
            const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), roll);
            ++counts[size_t(it - cumulative.begin())];
        }
        return counts;
    }

    // Schedule lines per customer: the latest entry of every customer first (in a random
    // customer order), then the second latest, and so on.
    std::vector<int> scheduleCounts(const std::vector<int>& entries) {
        Random rng(options_.seed, CountStream, 1);
        std::vector<int> order(entries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        rng.shuffle(order);
        std::vector<int> counts(entries.size(), 0);
        int remaining = std::min(options_.schedule, options_.entries);
        for (int round = 0; remaining > 0; ++round) {
            for (int c : order) {
                if (remaining == 0)
                    break;
                if (entries[size_t(c)] > round) {
                    ++counts[size_t(c)];
                    --remaining;
                }
            }
        }
        return counts;
    }

    // Picks a start between 30 days and about 12 years back, then dates up to today at office-hour
    // seconds from 08:00:00 to 19:59:59. After sorting, two stamps equal to the second become
    // 36000 and 36001.
    std::vector<EntryStamp> entryStamps(Random& rng, int count) {
        const QDate& today = options_.today;
        const QDate since = today.addDays(-rng.between(30, 12 * 365));
        const int days = int(since.daysTo(today));
        std::vector<EntryStamp> stamps;
        stamps.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const QDate date = since.addDays(rng.between(0, days));
            const int second = rng.between(8 * 3600, 19 * 3600 + 3599);
            stamps.push_back({date, second});
        }
        std::sort(stamps.begin(), stamps.end());
        // Keys are unique per customer: an entry saved in the same second moves on by one.
        for (size_t i = 1; i < stamps.size(); ++i)
            if (!(stamps[i - 1] < stamps[i]))
                stamps[i] = stamps[i - 1].nextSecond();
        return stamps;
    }

    // A scheduled date after the entry: overdue, due within one or two months, or later.
    QDate scheduledDate(Random& rng, const QDate& logDate) {
        const int roll = rng.below(100);
        int lo = 60, hi = 1800;
        if (roll < 20) {
            lo = -540;
            hi = -1;
        } else if (roll < 35) {
            lo = 0;
            hi = 29;
        } else if (roll < 50) {
            lo = 30;
            hi = 59;
        }
        const int afterEntry = int(options_.today.daysTo(logDate)) + 1;
        lo = std::max(lo, afterEntry);
        const int offset = lo <= hi ? rng.between(lo, hi) : afterEntry + rng.below(365);
        return options_.today.addDays(offset);
    }

    void addParts(Random& rng, UserLogRow& row) {
        static constexpr int kPartCountWeights[] = {40, 30, 15, 10, 4, 1};
        // Zero to five parts, weighted 40/30/15/10/4/1, with none when no parts exist. The same
        // part may be picked twice.
        const int count = parts_.empty() ? 0 : weightedIndex(rng, kPartCountWeights);
        for (int p = 0; p < count; ++p) {
            const Part& part = parts_[size_t(rng.below(int(parts_.size())))];
            PartUse& use = row.parts[size_t(p)];
            use.ZNo = part.number;
            if (rng.chance(60)) {
                // Six in ten uses record a model number, and three in ten of those add a
                // seven-digit serial.
                use.Kataban = modelNumber(rng, part.modelPrefix);
                if (rng.chance(30))
                    use.Kataban += QStringLiteral(" 製番") + rng.digits(7);
            }
        }
    }

    // Picks count lines from the pool, repeats allowed, and joins them with CR LF and no line
    // break at the end.
    QString sentences(Random& rng, std::span<const QStringView> pool, int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(rng.pick(pool).toString());
        return lines.join(QStringLiteral("\r\n"));
    }

    // Draws happen in a fixed order that sets the rest of the customer's stream. The second memo
    // is only tried for entries with a next visit, so its chance is not drawn otherwise. Counters
    // rise before the write, so a failed write is still counted.
    bool writeEntryFiles(Random& rng, const Customer& c, const UserLogRow& row) {
        if (rng.chance(6)) {
            ++summary_.memoFiles;
            if (!writer_.writeTyped(memoFileName(c.code, row.LogKey, 1),
                                    sentences(rng, memoSentences(), rng.between(1, 4))))
                return false;
        }
        if (row.hasNext() && rng.chance(20)) {
            ++summary_.memoFiles;
            if (!writer_.writeTyped(memoFileName(c.code, row.LogKey, 2),
                                    sentences(rng, nextMemoSentences(), rng.between(1, 2))))
                return false;
        }
        if (rng.chance(1)) {
            ++summary_.attachmentLists;
            QStringList paths;
            for (int i = rng.between(1, 3); i > 0; --i)
                paths.append(QStringLiteral("/home/jimusho/書類/顧客/") + c.code + u'/' +
                             row.LogKey.left(8) + u'_' + rng.pick(attachmentNames()).toString());
            if (!writer_.writeLines(attachmentListFileName(c.code, row.LogKey), paths))
                return false;
        }
        return true;
    }

    // LogKey always comes from the stamp. An unscheduled entry's date may be shifted by up to
    // three days, never past today, while its key keeps the original date.
    UserLogRow makeEntry(Random& rng, const Customer& c, const EntryStamp& stamp, bool scheduled) {
        UserLogRow row;
        row.LogKey = stamp.logKey();
        QDate logDate = stamp.date;
        // Now and then the entry date was corrected after the first save.
        if (!scheduled && rng.chance(3))
            logDate = std::min(logDate.addDays(rng.between(-3, 3)), options_.today);
        row.LogDate = tableDate(logDate);
        row.Syubetsu = kinds_[weightedIndex(rng, kKindWeights)];
        // Scheduled entries take works with a cycle, so the title usually shows that cycle;
        // otherwise it shows the real gap in days.
        const std::vector<Work>& pool = scheduled ? cycledWorks_ : works_;
        const Work& work = pool[size_t(rng.below(int(pool.size())))];
        row.SNo = work.number;
        row.SName = rng.chance(3) ? QString() : work.name;
        addParts(rng, row);
        // Seventy percent of entries go to the customer's main staff member, the rest to anyone.
        row.Man = staff_[rng.chance(70) ? c.mainStaff : rng.below(int(staff_.size()))];
        if (scheduled) {
            const QDate next = scheduledDate(rng, logDate);
            const int days = work.cycle > 0 ? work.cycle : int(logDate.daysTo(next));
            row.NextFlag = QStringLiteral("1");
            row.NextDate = tableDate(next);
            row.NextTitle = work.name + u' ' + QString::number(days) + QStringLiteral("日後予定");
        } else {
            // Unscheduled entries still carry a next date of the entry date plus the cycle, with
            // the flag off.
            row.NextFlag = QStringLiteral("0");
            row.NextDate = tableDate(logDate.addDays(work.cycle));
        }
        return row;
    }

    // The last scheduledCount stamps, the newest, become scheduled entries, and each adds one
    // schedule line. Only called with entryCount above 0, so stamps.back() exists. The last date
    // is the newest stamp's date, not a corrected entry date.
    bool writeHistory(Customer& c, int index, int entryCount, int scheduledCount) {
        Random rng(options_.seed, HistoryStream, quint64(index));
        const std::vector<EntryStamp> stamps = entryStamps(rng, entryCount);
        QStringList lines;
        lines.reserve(entryCount);
        for (int i = 0; i < entryCount; ++i) {
            const bool scheduled = i >= entryCount - scheduledCount;
            const UserLogRow row = makeEntry(rng, c, stamps[size_t(i)], scheduled);
            if (scheduled)
                schedule_.append(
                    YoteiRow{row.LogKey, c.code, row.NextDate, row.NextTitle, row.Man}.toLine());
            if (!writeEntryFiles(rng, c, row))
                return false;
            lines.append(row.toLine());
        }
        c.lastDate = stamps.back().date.toString(QStringLiteral("yyyyMMdd"));
        ++summary_.customersWithHistory;
        summary_.entries += entryCount;
        return writer_.writeLines(userLogFileName(c.code), lines);
    }

    // Customers with no entries get no log file and keep their no-last-date value.
    bool writeHistories() {
        const std::vector<int> entries = entryCounts();
        const std::vector<int> scheduled = scheduleCounts(entries);
        for (size_t i = 0; i < customers_.size(); ++i)
            if (entries[i] > 0 && !writeHistory(customers_[i], int(i), entries[i], scheduled[i]))
                return false;
        return true;
    }

    bool writeSchedule() {
        // Lines are sorted case-insensitively before writing, not kept in generation order.
        sortLinesCaseInsensitive(schedule_);
        summary_.scheduleLines = int(schedule_.size());
        return writer_.writeLines(QStringLiteral("Kivo.dat"), schedule_);
    }

    // Loads any existing settings, turns on the two regions whose tables were written, and saves
    // them. failWith returns false, so an error message makes the step fail.
    bool writeSizeIni() {
        IniFile ini(folder_ + QStringLiteral("Size.ini"));
        SizeSettings settings = readSizeSettings(ini);
        settings.RegionFlags[2] = flagText(true); // KANTOU: Zip3.Tbl
        settings.RegionFlags[4] = flagText(true); // KANSAI: Zip5.Tbl
        const QString error = messageOf(writeWordsAndRegions(ini, settings));
        return error.isEmpty() || failWith(error);
    }

    // Unusual inspection cycles in days, used for one work in ten.
    static constexpr int kOddCycles[] = {90, 730, 1460};
    // Mobile numbers start with 0 followed by one of these, then two four-digit groups.
    static constexpr int kMobilePrefixes[] = {90, 80, 70};

    SampleDataOptions options_;
    QString folder_, dataFolder_;
    DataWriter writer_;
    SampleDataSummary summary_;

    std::vector<PostalArea> kanto_, kansai_;
    QStringList staff_, kinds_;
    std::vector<Work> allWorks_, works_, cycledWorks_;
    std::vector<Part> parts_;
    std::vector<Customer> customers_;
    QStringList schedule_;
};

} // namespace

// Builds a fresh Generator for each call, so no state carries over between runs.
SampleDataSummary writeSampleData(const QString& folder, const SampleDataOptions& options) {
    return Generator(folder, options).run();
}

} // namespace kivora::sample
