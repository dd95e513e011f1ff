#pragma once

#include "store/app/Settings.h"
#include "store/base/Refusal.h"
#include "store/base/Result.h"
#include "store/files/DelimitedText.h"
#include "store/records/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace kivora {

class DataStore;

// Bringing customers in from a spreadsheet or address-book export: the file's columns are
// mapped onto the fields of User.Tbl, every row is checked before anything is written, and
// the rows that pass are added to the customers in one save. Existing customers are never
// changed.

// The fields a column can be mapped to. The address is the prefecture, the city, the
// address column and the rest joined in this order, so either one address column or its
// parts can be mapped.
enum class ImportField {
    Code,
    Name,
    Kana,
    Zip,
    Prefecture,
    City,
    Address,
    AddressRest,
    Tel1,
    Tel2,
};
inline constexpr int kImportFields = kImportFieldCount;

// The caption of a field in the import window ("顧客コード", "顧客名", ...).
QString importFieldCaption(ImportField field);

struct ImportMapping {
    // Per field, the column (from 0) it is read from; -1 when no column is.
    std::array<int, kImportFields> columns;
    bool headerRow = false;

    ImportMapping() { columns.fill(-1); }
    int& operator[](ImportField field) { return columns[size_t(field)]; }
    int operator[](ImportField field) const { return columns[size_t(field)]; }
    bool anyMapped() const;
};

// The mapping remembered in the settings (column numbers from 1), and back.
ImportMapping importMappingOf(const SizeSettings& settings);
void rememberImportMapping(SizeSettings& settings, const ImportMapping& mapping);

// Columns in the order of User.Tbl (code, name, reading, postal code, address, phone 1 and
// 2), as far as the file has columns: the guess for a file without a header row.
ImportMapping customerTableOrder(int columnCount);

// Whether the first row names its columns rather than holding a customer: it names one of
// the fields and holds no postal code or phone number.
bool looksLikeHeader(const QStringList& firstRow);
// A mapping from the names in a header row ("氏名", "ふりがな", "〒", "TEL" ...); the
// columns it cannot place stay unmapped.
ImportMapping mappingFromHeader(const QStringList& header);

// "1234567", "123-4567", "〒１２３－４５６７" as stored ("123-4567"); an empty text as the
// empty postal code ("   -    "); nothing when the text is no postal code.
std::optional<QString> normalisedZip(const QString& typed);

// A row that is not added: why (one of the Import reasons), naming what in it is wrong.
struct ImportSkip {
    int line = 0; // line of the file
    Refusal refusal{RefusalReason::ImportFieldsMissing};
};

// A row to be added that looks like a customer already there, or like an earlier row.
struct ImportLikeness {
    int line = 0;
    QString code, name;
    QStringList alike; // each as duplicateLine shows it, or "n行目 …" for a row of the file
};

// A row to be added whose text was changed on the way in (characters a table field cannot
// hold removed, lines of a cell joined).
struct ImportNote {
    int line = 0;
    QString text;
};

struct ImportPlan {
    QVector<UserRow> toAdd;  // in file order, codes assigned, LastDate "19000101"
    QVector<int> addedLines; // the file line of each
    QVector<ImportSkip> skipped;
    QVector<ImportLikeness> likenesses;
    QVector<ImportNote> notes;
    int emptyRows = 0;     // rows without any mapped text, passed over
    int assignedCodes = 0; // rows whose code was given here
    // The number of customers the plan was made against (checked again when applied).
    qsizetype existingCount = 0;

    int count(RefusalReason reason) const;
    // The counts and reasons as the window shows them before asking.
    QString summary() const;
    // Row by row: the rows skipped and why, the rows that look like customers already
    // there, the rows whose text is changed on the way in; at most `perPart` lines of each
    // part, the rest counted.
    QStringList detailLines(int perPart = 1000) const;
};

// Checks every data row (the first is left out when it is a header) against the
// customers and against each other; nothing is written.
ImportPlan planCustomerImport(const DelimitedTable& table, const ImportMapping& mapping,
                              const QVector<UserRow>& existing, const ReadProgress& progress = {});

// The next free codes in the style of the existing ones (the most common prefix before a
// number, zero padded to the width those numbers share): the numbers after the highest of
// the existing customers, passing over every code in `taken`.
QStringList nextCustomerCodes(const QVector<UserRow>& existing, const QSet<QString>& taken,
                              int count);

// The customers of the store with the plan's rows added, saved in one save through the
// store (safety copy, atomic replace, DataUpdated, customersChanged). Refused with nothing
// written when the customer table was changed since the plan was made, or when a planned
// code is now taken.
Status applyCustomerImport(DataStore& store, const ImportPlan& plan);

} // namespace kivora
