/*
 * Plans and applies an import of customers from a delimited table into the customer table. Columns
 * are mapped to fields from the settings, from the table's own order, or from a header row whose
 * names are matched against known header names as search keys. ImportChecker walks the data rows
 * once, cleaning each row and refusing it with its first problem. It then gives codes to rows that
 * had none and lists rows that look like customers already stored or like earlier rows.
 * applyCustomerImport checks the plan's codes again against the store's current customers before
 * saving the joined list.
 */
#include "store/records/CustomerImport.h"

#include "store/files/StorableText.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"
#include "store/records/DuplicateIndex.h"
#include "store/search/SearchKeys.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace kivora {

namespace {

// The progress callback is asked once per this many rows, so a large table is not slowed by a call
// on every row.
constexpr int kRowsPerProgress = 1024;
// Counted in characters after cleaning; a longer phone refuses the row.
constexpr qsizetype kLongestPhone = 15;
// A code whose trailing digits run longer than this counts as unnumbered, so its number always
// fits in qint64 when read with toLongLong.
constexpr qsizetype kLongestCodeNumber = 9;

// Names a header row gives a field, as search keys (kana forms, width and case folded).
struct HeaderNames {
    ImportField field;
    QStringList exact;     // the whole header
    QStringList contained; // a part of it, tried after every exact name
};

// The table is built once, on first use. Within a pass, fields are tried in this order and a
// column taken by one field is passed over by the next. Because Kana comes before Name, "氏名フリガナ"
// goes to Kana. Tel2 comes before Tel1 and AddressRest before Address, because "電話番号2" contains
// "電話" and "住所2" contains "住所".
const QVector<HeaderNames>& headerNames() {
    static const QVector<HeaderNames> names = [] {
        const auto keys = [](std::initializer_list<const char16_t*> texts) {
            QStringList out;
            for (const char16_t* text : texts)
                out.append(searchKey(QStringView(text)));
            return out;
        };
        // The order of the parts decides: "氏名フリガナ" is a reading, "郵便番号" no code.
        return QVector<HeaderNames>{
            {ImportField::Zip, keys({u"〒", u"郵便番号", u"zip", u"postal", u"postcode"}),
             keys({u"郵便", u"〒"})},
            {ImportField::Kana, keys({u"カナ", u"よみ", u"読み", u"kana", u"reading"}),
             keys({u"ふりがな", u"フリガナ", u"カナ", u"よみ", u"読み"})},
            {ImportField::Tel2,
             keys({u"tel2", u"電話2", u"電話番号2", u"携帯", u"携帯電話", u"mobile"}),
             keys({u"携帯", u"電話番号2", u"電話2", u"tel2"})},
            {ImportField::Tel1,
             keys({u"tel", u"tel1", u"電話", u"電話1", u"電話番号", u"電話番号1", u"phone"}),
             keys({u"電話", u"tel", u"phone"})},
            {ImportField::Prefecture, keys({u"都道府県", u"県", u"prefecture"}),
             keys({u"都道府県"})},
            {ImportField::City, keys({u"市区町村", u"市町村", u"city"}), keys({u"市区町村"})},
            {ImportField::AddressRest, keys({u"住所2", u"建物", u"建物名", u"address2"}),
             keys({u"建物", u"住所2"})},
            {ImportField::Address,
             keys({u"住所", u"住所1", u"番地", u"町名番地", u"所在地", u"address", u"address1"}),
             keys({u"住所", u"所在地"})},
            {ImportField::Code,
             keys({u"コード", u"顧客コード", u"顧客番号", u"番号", u"no", u"id", u"code", u"cd"}),
             keys({u"コード", u"顧客番号", u"code"})},
            {ImportField::Name,
             keys({u"顧客名", u"氏名", u"名前", u"お名前", u"宛名", u"会社名", u"name", u"顧客"}),
             keys({u"氏名", u"名前", u"顧客名", u"宛名", u"name"})},
        };
    }();
    return names;
}

// A cell as one line: the lines of a cell written on several are joined with a space.
QString cellText(const DelimitedTable& table, qsizetype row, int column, bool* joined) {
    QString text = table.field(row, column);
    if (text.contains(u'\n')) {
        text.replace(u'\n', u' ');
        *joined = true;
    }
    return text.trimmed();
}

// The texts of one row for the fields of User.Tbl, before cleaning.
struct RowTexts {
    QString code, name, kana, zip, address, tel1, tel2;
    bool joinedLines = false;

    // The seven texts in the order of the customer table, used for the storable check and the
    // emptiness test.
    QStringList all() const { return {code, name, kana, zip, address, tel1, tel2}; }
    bool isEmpty() const {
        const QStringList texts = all();
        return std::all_of(texts.begin(), texts.end(),
                           [](const QString& text) { return text.isEmpty(); });
    }
};

RowTexts rowTexts(const DelimitedTable& table, qsizetype row, const ImportMapping& mapping) {
    RowTexts texts;
    const auto cell = [&](ImportField field) {
        return cellText(table, row, mapping[field], &texts.joinedLines);
    };
    texts.code = cell(ImportField::Code);
    texts.name = cell(ImportField::Name);
    texts.kana = cell(ImportField::Kana);
    texts.zip = cell(ImportField::Zip);
    texts.address =
        cell(ImportField::Prefecture) + cell(ImportField::City) + cell(ImportField::Address);
    if (const QString rest = cell(ImportField::AddressRest); !rest.isEmpty())
        texts.address += (texts.address.isEmpty() ? QString() : QStringLiteral("　")) + rest;
    texts.tel1 = cell(ImportField::Tel1);
    texts.tel2 = cell(ImportField::Tel2);
    return texts;
}

// Also accepts the long vowel marks, so a postal code typed with "ー" between its parts is still
// read.
bool isHyphenLike(QChar c) {
    return c == u'-' || c == u'－' || c == u'ー' || c == u'‐' || c == u'−' || c == u'―' ||
           c == u'ｰ';
}

// ASCII and full-width digits; normalisedZip turns the full-width ones into ASCII.
bool isDigitCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// When the typed text is exactly six digits, it hints at a dropped leading zero. This is what
// happens when "0123456" is read as a number and becomes "123456".
QString zipProblem(const QString& typed) {
    const QString digits = digitsOf(typed);
    QString detail =
        QStringLiteral("郵便番号「") + typed + QStringLiteral("」を 000-0000 の形にできません。");
    if (digits.size() == 6 && digits.size() == typed.trimmed().size())
        detail += QStringLiteral("（先頭の 0 が落ちていませんか）");
    return detail;
}

// The number at the end of a code and what comes before it; nothing when the code does not
// end in digits.
struct NumberedCode {
    QString prefix;
    QString digits;
};
// Only ASCII digits count as the number. "C0012" gives prefix "C" and digits "0012"; "ABC", and a
// code ending in ten digits, give nothing.
std::optional<NumberedCode> numberedCode(const QString& code) {
    qsizetype start = code.size();
    while (start > 0 && code[start - 1] >= u'0' && code[start - 1] <= u'9')
        --start;
    const qsizetype length = code.size() - start;
    if (length == 0 || length > kLongestCodeNumber)
        return std::nullopt;
    return NumberedCode{code.left(start), code.mid(start)};
}

struct CodeStyle {
    QString prefix;
    int width = 0; // zero padded to it; 0 for no padding
};

// The prefix is the one most numbered codes share; on a tie the smaller text wins, and with no
// numbered codes the prefix stays empty. For example, codes C001, C002 and C0100 give prefix "C".
// The number "001" starts with 0, so the codes are padded, and the width is 3 because two of the
// three numbers have 3 digits. On a tie of counts the larger width wins.
CodeStyle codeStyleOf(const QVector<UserRow>& existing) {
    QHash<QString, int> prefixCounts;
    for (const UserRow& customer : existing)
        if (const auto numbered = numberedCode(customer.UserCD))
            ++prefixCounts[numbered->prefix];
    CodeStyle style;
    int best = 0;
    for (auto it = prefixCounts.cbegin(); it != prefixCounts.cend(); ++it)
        if (it.value() > best || (it.value() == best && it.key() < style.prefix)) {
            best = it.value();
            style.prefix = it.key();
        }
    // Padded when a number of the prefix starts with 0: to the width most of them have.
    QHash<int, int> widthCounts;
    bool padded = false;
    for (const UserRow& customer : existing) {
        const auto numbered = numberedCode(customer.UserCD);
        if (!numbered || numbered->prefix != style.prefix)
            continue;
        ++widthCounts[int(numbered->digits.size())];
        padded = padded || (numbered->digits.size() > 1 && numbered->digits.front() == u'0');
    }
    if (padded) {
        int widest = 0;
        for (auto it = widthCounts.cbegin(); it != widthCounts.cend(); ++it)
            if (it.value() > widest || (it.value() == widest && it.key() > style.width)) {
                widest = it.value();
                style.width = it.key();
            }
    }
    return style;
}

// Describes an earlier row of the same file, with its file line number in front of the customer
// line.
QString likenessLine(int line, const UserRow& row) {
    return QStringLiteral("%1行目　").arg(line) + duplicateLine(row);
}

} // namespace

QString importFieldCaption(ImportField field) {
    switch (field) {
    case ImportField::Code:
        return QStringLiteral("顧客コード");
    case ImportField::Name:
        return QStringLiteral("顧客名");
    case ImportField::Kana:
        return QStringLiteral("フリガナ");
    case ImportField::Zip:
        return QStringLiteral("郵便番号");
    case ImportField::Prefecture:
        return QStringLiteral("都道府県");
    case ImportField::City:
        return QStringLiteral("市区町村");
    case ImportField::Address:
        return QStringLiteral("住所");
    case ImportField::AddressRest:
        return QStringLiteral("建物名など");
    case ImportField::Tel1:
        return QStringLiteral("電話番号1");
    case ImportField::Tel2:
        return QStringLiteral("電話番号2");
    }
    return {};
}

// A negative column means the field is not mapped.
bool ImportMapping::anyMapped() const {
    return std::any_of(columns.begin(), columns.end(), [](int column) { return column >= 0; });
}

// The settings count columns from 1 and use 0 for none, so subtracting 1 gives -1 for an unmapped
// field. A header row is assumed only when the flag is exactly on.
ImportMapping importMappingOf(const SizeSettings& settings) {
    ImportMapping mapping;
    for (int i = 0; i < kImportFields; ++i)
        mapping.columns[size_t(i)] = settings.ImportColumns[size_t(i)] - 1;
    mapping.headerRow = flagIsExactlyOn(settings.ImportHeader);
    return mapping;
}

void rememberImportMapping(SizeSettings& settings, const ImportMapping& mapping) {
    for (int i = 0; i < kImportFields; ++i)
        settings.ImportColumns[size_t(i)] = std::max(0, mapping.columns[size_t(i)] + 1);
    settings.ImportHeader = flagText(mapping.headerRow);
}

// Maps the first columns to the fields in the order of the customer table, as many as the table
// has, up to seven. Prefecture, city and building part are not set here.
ImportMapping customerTableOrder(int columnCount) {
    ImportMapping mapping;
    const ImportField order[] = {ImportField::Code, ImportField::Name,    ImportField::Kana,
                                 ImportField::Zip,  ImportField::Address, ImportField::Tel1,
                                 ImportField::Tel2};
    for (int column = 0; column < columnCount && column < int(std::size(order)); ++column)
        mapping[order[column]] = column;
    return mapping;
}

// Runs two passes: first exact header names, then names that contain a known part. The second pass
// only fills fields the first left unplaced. For the header "氏名", "氏名フリガナ", "電話", "電話", the exact
// pass gives Name column 0 and Tel1 column 2, and the containing pass gives Kana column 1. The
// overflow step then gives Tel2 column 3.
ImportMapping mappingFromHeader(const QStringList& header) {
    ImportMapping mapping;
    QVector<QString> keys;
    for (const QString& name : header)
        keys.append(searchKey(name));
    const auto place = [&](auto matches) {
        for (const HeaderNames& names : headerNames()) {
            for (int column = 0; column < keys.size(); ++column) {
                // Once a field has a column, the rest of the columns are not looked at for it, so
                // each field takes the first column that matches.
                if (mapping[names.field] >= 0)
                    break;
                // Empty header names and columns another field already holds are passed over.
                if (keys[column].isEmpty() ||
                    std::find(mapping.columns.begin(), mapping.columns.end(), column) !=
                        mapping.columns.end())
                    continue;
                if (matches(keys[column], names))
                    mapping[names.field] = column;
            }
        }
    };
    place([](const QString& key, const HeaderNames& names) { return names.exact.contains(key); });
    place([](const QString& key, const HeaderNames& names) {
        return std::any_of(names.contained.begin(), names.contained.end(),
                           [&](const QString& part) { return key.contains(part); });
    });
    // A second phone or address column that only says "電話" or "住所" again.
    const auto overflow = [&](ImportField first, ImportField second) {
        // Only runs when the first field was placed and the second was not. The search starts
        // after the first field's column and needs the very same header key.
        if (mapping[first] < 0 || mapping[second] >= 0)
            return;
        for (int column = mapping[first] + 1; column < keys.size(); ++column)
            if (keys[column] == keys[mapping[first]] &&
                std::find(mapping.columns.begin(), mapping.columns.end(), column) ==
                    mapping.columns.end()) {
                mapping[second] = column;
                return;
            }
    };
    overflow(ImportField::Tel1, ImportField::Tel2);
    overflow(ImportField::Address, ImportField::AddressRest);
    return mapping;
}

bool looksLikeHeader(const QStringList& firstRow) {
    // A cell with six or more digits, such as a postal code or phone number, marks the row as
    // data. A header row must also map at least one field.
    const bool holdsNumbers =
        std::any_of(firstRow.begin(), firstRow.end(),
                    [](const QString& cell) { return digitsOf(cell).size() >= 6; });
    return !holdsNumbers && mappingFromHeader(firstRow).anyMapped();
}

// Drops a leading 〒 and reads full-width digits as ASCII. Spaces are ignored anywhere, and at most
// one hyphen-like separator is allowed, only after the third digit. So "〒１２３ー４５６７" and "1234567"
// both give "123-4567", while "12-34567", "1-2-3" and any letter are refused.
std::optional<QString> normalisedZip(const QString& typed) {
    QString text = typed.trimmed();
    if (text.startsWith(u'〒'))
        text = text.mid(1).trimmed();
    QString digits;
    qsizetype separatorAt = -1;
    for (const QChar c : text) {
        if (isDigitCharacter(c)) {
            // Reached only for digit characters, so any character from '０' on is a full-width
            // digit that keeps its offset from '0'.
            digits += c >= u'０' ? QChar(char16_t(u'0' + (c.unicode() - u'０'))) : c;
        } else if (isHyphenLike(c) || c.isSpace()) {
            if (!c.isSpace() && separatorAt < 0)
                separatorAt = digits.size();
            else if (!c.isSpace())
                return std::nullopt; // a second hyphen
        } else {
            return std::nullopt;
        }
    }
    if (digits.isEmpty())
        return UserRow::emptyZip(); // nothing, or the empty mask "   -    "
    // Anything but exactly seven digits is refused.
    if (digits.size() != 7 || (separatorAt >= 0 && separatorAt != 3))
        return std::nullopt;
    return digits.left(3) + u'-' + digits.mid(3);
}

int ImportPlan::count(RefusalReason reason) const {
    return int(std::count_if(skipped.begin(), skipped.end(), [&](const ImportSkip& skip) {
        return skip.refusal.reason == reason;
    }));
}

// Lines are separated by CR LF. Refusal reasons appear in this fixed order, each only when it has
// rows.
QString ImportPlan::summary() const {
    QString text = QStringLiteral("追加する顧客：%1件").arg(toAdd.size());
    if (assignedCodes > 0)
        text += QStringLiteral("（うち顧客コードを割り当てるもの %1件）").arg(assignedCodes);
    text += QStringLiteral("\r\n取り込まない行：%1件").arg(skipped.size());
    for (const RefusalReason reason :
         {RefusalReason::ImportFieldsMissing, RefusalReason::ImportUnstorable,
          RefusalReason::ImportBadZip, RefusalReason::ImportPhoneTooLong,
          RefusalReason::ImportBadCode, RefusalReason::ImportCodeInUse,
          RefusalReason::ImportCodeRepeated})
        if (const int n = count(reason); n > 0)
            text += QStringLiteral("\r\n　・") + refusalMessage(Refusal(reason)) +
                    QStringLiteral("：%1件").arg(n);
    if (emptyRows > 0)
        text += QStringLiteral("\r\n空の行：%1件（読み飛ばします）").arg(emptyRows);
    if (!likenesses.isEmpty())
        text += QStringLiteral("\r\n登録済みの顧客などと似ている行：%1件（追加はします）")
                    .arg(likenesses.size());
    return text;
}

// Each of the three parts is left out when empty. Otherwise it shows its title and at most perPart
// lines, then a line with the number left over. For example, with 12 skipped rows and perPart 5,
// the part has the title, 5 lines and "ほか 7件".
QStringList ImportPlan::detailLines(int perPart) const {
    QStringList lines;
    const auto part = [&](const QString& title, qsizetype count, const auto& lineOf) {
        if (count == 0)
            return;
        lines.append(title);
        const qsizetype shown = std::min<qsizetype>(count, perPart);
        for (qsizetype i = 0; i < shown; ++i)
            lines.append(lineOf(i));
        if (count > shown)
            lines.append(QStringLiteral("　ほか %1件").arg(count - shown));
    };
    part(QStringLiteral("【取り込まない行】"), skipped.size(), [&](qsizetype i) {
        const ImportSkip& skip = skipped[i];
        return QStringLiteral("　%1行目　").arg(skip.line) + refusalMessage(skip.refusal);
    });
    part(QStringLiteral("【登録済みの顧客などと似ている行（追加はします）】"), likenesses.size(),
         [&](qsizetype i) {
             const ImportLikeness& likeness = likenesses[i];
             return QStringLiteral("　%1行目　").arg(likeness.line) + likeness.code +
                    QStringLiteral("　") + likeness.name + QStringLiteral(" → ") +
                    likeness.alike.join(QStringLiteral(" ／ "));
         });
    part(QStringLiteral("【文字を直して追加する行】"), notes.size(), [&](qsizetype i) {
        return QStringLiteral("　%1行目　").arg(notes[i].line) + notes[i].text;
    });
    return lines;
}

// Numbering starts after the highest number among existing codes of the dominant prefix. A code in
// taken is passed over, but the loop goes on until count free codes are found. For example, with
// C001 to C005 stored and C006 given by the file, two codes come out as C007 and C008. Numbers
// wider than the width are not cut.
QStringList nextCustomerCodes(const QVector<UserRow>& existing, const QSet<QString>& taken,
                              int count) {
    const CodeStyle style = codeStyleOf(existing);
    // After the highest number of the customers: a code the file gives is passed over, but
    // does not move the numbering on.
    qint64 highest = 0;
    for (const UserRow& customer : existing)
        if (const auto numbered = numberedCode(customer.UserCD);
            numbered && numbered->prefix == style.prefix)
            highest = std::max(highest, numbered->digits.toLongLong());
    QStringList codes;
    for (qint64 number = highest + 1; codes.size() < count; ++number) {
        const QString code =
            style.prefix + QStringLiteral("%1").arg(number, style.width, 10, QChar(u'0'));
        if (!taken.contains(code))
            codes.append(code);
    }
    return codes;
}

namespace {

// One pass over the rows: each is added or skipped with its first problem.
class ImportChecker {
public:
    // On a code held by several customers, QHash::insert keeps the last index; it is used only to
    // name the customer in a refusal.
    ImportChecker(const DelimitedTable& table, const ImportMapping& mapping,
                  const QVector<UserRow>& existing)
        : table_(table), mapping_(mapping), existing_(existing) {
        existingCodes_.reserve(existing.size());
        for (qsizetype i = 0; i < existing.size(); ++i)
            existingCodes_.insert(existing[i].UserCD, int(i));
    }

    // The file's codes are gathered before any row is checked, so a repeated code refuses every
    // row that carries it, the first one included. If the progress callback returns false,
    // checking stops. Codes and likenesses are still worked out for the rows checked so far. The
    // plan is moved out, so run is called once per checker.
    ImportPlan run(const ReadProgress& progress) {
        plan_.existingCount = existing_.size();
        const qsizetype first = mapping_.headerRow ? 1 : 0;
        collectFileCodes(first);
        QVector<bool> needsCode;
        for (qsizetype row = first; row < table_.rows.size(); ++row) {
            // Progress is the share of rows checked, scaled to 0 to 80.
            if (progress && (row - first) % kRowsPerProgress == 0 &&
                !progress(int(row * 80 / std::max<qsizetype>(table_.rows.size(), 1))))
                break;
            checkRow(row, needsCode);
        }
        assignCodes(needsCode);
        findLikenesses();
        return std::move(plan_);
    }

private:
    // The line number the table recorded for the row; every message names rows by it.
    int lineOf(qsizetype row) const { return table_.lineNumbers[row]; }

    // Codes are compared after the same cleaning the stored code gets, so two spellings that clean
    // to the same code count as the same code.
    QString cleanedCode(qsizetype row) const {
        bool joined = false;
        return cleanFieldText(cellText(table_, row, mapping_[ImportField::Code], &joined));
    }

    // Every data row with a code counts, even rows later skipped for another reason. This lets
    // assignCodes avoid any code written in the file.
    void collectFileCodes(qsizetype first) {
        if (mapping_[ImportField::Code] < 0)
            return;
        for (qsizetype row = first; row < table_.rows.size(); ++row)
            if (const QString code = cleanedCode(row); !code.isEmpty())
                fileCodes_[code].append(lineOf(row));
    }

    void skip(qsizetype row, RefusalReason reason, const QString& detail) {
        plan_.skipped.append({lineOf(row), Refusal(reason, detail)});
    }

    // Why the code of a row is refused, empty when it can be used.
    std::optional<std::pair<RefusalReason, QString>> codeProblem(const QString& typed,
                                                                 const QString& code) const {
        for (const QString& text : {typed, code})
            if (const QString problem = refusalMessage(newCustomerCodeProblem(text));
                !problem.isEmpty())
                return std::pair{RefusalReason::ImportBadCode,
                                 QStringLiteral("「") + typed + QStringLiteral("」") + problem};
        if (code.isEmpty())
            return std::pair{RefusalReason::ImportBadCode,
                             QStringLiteral("「") + typed + QStringLiteral("」")};
        if (const auto taken = existingCodes_.constFind(code); taken != existingCodes_.cend())
            return std::pair{RefusalReason::ImportCodeInUse,
                             QStringLiteral("「") + code + QStringLiteral("」は ") +
                                 existing_[taken.value()].UserName +
                                 QStringLiteral(" さんの顧客コードです。")};
        if (const QVector<int>& lines = fileCodes_.value(code); lines.size() > 1) {
            QStringList named;
            for (const int line : lines)
                named.append(QString::number(line));
            return std::pair{RefusalReason::ImportCodeRepeated,
                             QStringLiteral("「") + code + QStringLiteral("」は ") +
                                 named.join(QStringLiteral("、")) +
                                 QStringLiteral(" 行目にあります。")};
        }
        return std::nullopt;
    }

    // The checks run in a fixed order: empty row, Shift_JIS, required fields, postal code, phones,
    // code. Each refusal returns at once, so only a row's first problem is reported. toAdd,
    // addedLines and needsCode grow together and stay in step by index.
    void checkRow(qsizetype row, QVector<bool>& needsCode) {
        const RowTexts typed = rowTexts(table_, row, mapping_);
        if (typed.isEmpty()) {
            // Empty rows are only counted, never listed as skipped.
            ++plan_.emptyRows;
            return;
        }
        // The raw texts are checked before cleaning, so a character that cleaning would drop can
        // still refuse the row.
        if (const Status storable = checkStorable(typed.all()); !storable.ok()) {
            skip(row, RefusalReason::ImportUnstorable,
                 QStringLiteral("Shift_JIS にない文字：") + storable.failure().detail);
            return;
        }
        // The postal code goes in as typed for now and is replaced below by its normalised form.
        UserRow customer{cleanFieldText(typed.code),    cleanFieldText(typed.name),
                         cleanFieldText(typed.kana),    typed.zip,
                         cleanFieldText(typed.address), cleanFieldText(typed.tel1),
                         cleanFieldText(typed.tel2),    UserRow::noLastDate()};
        QStringList missing;
        if (customer.UserName.isEmpty())
            missing.append(QStringLiteral("顧客名"));
        if (customer.Kana.isEmpty())
            missing.append(QStringLiteral("フリガナ"));
        if (customer.Address.isEmpty())
            missing.append(QStringLiteral("住所"));
        if (!missing.isEmpty()) {
            skip(row, RefusalReason::ImportFieldsMissing,
                 missing.join(QStringLiteral("・")) + QStringLiteral("が空です。"));
            return;
        }
        const std::optional<QString> zip = normalisedZip(typed.zip);
        if (!zip) {
            skip(row, RefusalReason::ImportBadZip, zipProblem(typed.zip));
            return;
        }
        customer.Zip = *zip;
        for (const auto& [phone, name] : {std::pair{&customer.Tel1, QStringLiteral("電話番号1")},
                                          std::pair{&customer.Tel2, QStringLiteral("電話番号2")}})
            if (phone->size() > kLongestPhone) {
                skip(row, RefusalReason::ImportPhoneTooLong,
                     name + QStringLiteral("「") + *phone + QStringLiteral("」"));
                return;
            }
        if (!typed.code.isEmpty())
            if (const auto problem = codeProblem(typed.code, customer.UserCD)) {
                skip(row, problem->first, problem->second);
                return;
            }
        // The postal code is left out of this test, since its normalisation is not a removal of
        // symbols.
        const bool cleaned = customer.UserCD != typed.code || customer.UserName != typed.name ||
                             customer.Kana != typed.kana || customer.Address != typed.address ||
                             customer.Tel1 != typed.tel1 || customer.Tel2 != typed.tel2;
        QStringList changes;
        if (typed.joinedLines)
            changes.append(QStringLiteral("セル内の改行を空白にしました。"));
        if (cleaned)
            changes.append(QStringLiteral("表に書けない記号（, ' \" \\）を取り除きました。"));
        if (!changes.isEmpty())
            plan_.notes.append({lineOf(row), changes.join(u' ')});
        // True when the file gave no code; assignCodes gives this row a new one.
        needsCode.append(typed.code.isEmpty());
        plan_.toAdd.append(std::move(customer));
        plan_.addedLines.append(lineOf(row));
    }

    // Rows without a code get codes that match no stored customer and no code anywhere in the
    // file. They are handed out in row order, following needsCode, which is indexed like toAdd.
    void assignCodes(const QVector<bool>& needsCode) {
        const int wanted = int(std::count(needsCode.begin(), needsCode.end(), true));
        if (wanted == 0)
            return;
        QSet<QString> taken;
        taken.reserve(existing_.size() + fileCodes_.size());
        for (const UserRow& customer : existing_)
            taken.insert(customer.UserCD);
        for (auto it = fileCodes_.cbegin(); it != fileCodes_.cend(); ++it)
            taken.insert(it.key());
        const QStringList codes = nextCustomerCodes(existing_, taken, wanted);
        qsizetype next = 0;
        for (qsizetype i = 0; i < plan_.toAdd.size(); ++i)
            if (needsCode[i])
                plan_.toAdd[i].UserCD = codes[next++];
        plan_.assignedCodes = wanted;
    }

    // Rows to be added that look like a customer already there or like an earlier row.
    void findLikenesses() {
        const DuplicateIndex known(existing_);
        const DuplicateIndex incoming(plan_.toAdd);
        for (qsizetype i = 0; i < plan_.toAdd.size(); ++i) {
            const UserRow& row = plan_.toAdd[i];
            ImportLikeness likeness{plan_.addedLines[i], row.UserCD, row.UserName, {}};
            for (const int j : known.probableDuplicates(row))
                likeness.alike.append(duplicateLine(existing_[j]));
            for (const int j : incoming.probableDuplicates(row))
                if (j < i)
                    likeness.alike.append(likenessLine(plan_.addedLines[j], plan_.toAdd[j]));
            if (!likeness.alike.isEmpty())
                plan_.likenesses.append(std::move(likeness));
        }
    }

    // The checker holds references, so the table, the mapping and the customers must outlive it.
    const DelimitedTable& table_;
    const ImportMapping& mapping_;
    const QVector<UserRow>& existing_;
    // Maps a stored code to a customer's index, used for the name in the "in use" message.
    QHash<QString, int> existingCodes_;
    // Maps a cleaned code from the file to the file line numbers that carry it.
    QHash<QString, QVector<int>> fileCodes_;
    ImportPlan plan_;
};

} // namespace

// The checker lives only for this call, so the references it holds stay valid throughout.
ImportPlan planCustomerImport(const DelimitedTable& table, const ImportMapping& mapping,
                              const QVector<UserRow>& existing, const ReadProgress& progress) {
    return ImportChecker(table, mapping, existing).run(progress);
}

// The customers are read from the store again here, so a code stored after the plan was made is
// still caught. Codes repeated within the plan are caught as well. Nothing is saved when any code
// collides, and up to ten colliding codes are named. Otherwise the new customers are appended in
// plan order and the whole list is saved.
Status applyCustomerImport(DataStore& store, const ImportPlan& plan) {
    if (const std::optional<Failure>& unreadable = store.customersUnreadable())
        return *unreadable;
    QVector<UserRow> customers = store.customers();
    QSet<QString> codes;
    codes.reserve(customers.size() + plan.toAdd.size());
    for (const UserRow& customer : customers)
        codes.insert(customer.UserCD);
    QStringList taken;
    for (const UserRow& row : plan.toAdd) {
        if (codes.contains(row.UserCD))
            taken.append(row.UserCD);
        codes.insert(row.UserCD);
    }
    if (!taken.isEmpty())
        return fail(Cause::CodeTaken, QString(), taken.mid(0, 10).join(QStringLiteral("、")));
    customers.reserve(customers.size() + plan.toAdd.size());
    customers.append(plan.toAdd);
    return store.saveCustomers(std::move(customers));
}

} // namespace kivora
