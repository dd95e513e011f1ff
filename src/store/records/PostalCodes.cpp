/*
 * Keeps postal-code tables as raw bytes, decides for each file whether its text is UTF-8 or code
 * page 932, and indexes each line whose first field is seven digits by table number, byte offset
 * and length. load must run before addressOf, which decodes only the one line the index points to
 * and makes the address through ZipRow. The index keeps the first line seen for a code, so earlier
 * tables shadow later ones.
 */
#include "store/records/PostalCodes.h"

#include "store/files/Encoding.h"
#include "store/files/TableFile.h"
#include "store/records/Records.h"

#include <QFile>
#include <QUtf8StringView>

#include <optional>

namespace kivora {

namespace {

// The code of a line as a number when its first field is exactly seven ASCII digits.
std::optional<quint32> codeOf(QByteArrayView line) {
    // A line shorter than seven bytes, or whose eighth byte is not a comma, has no code:
    // "1234567,..." gives 1234567 and "12345678,..." gives nothing.
    if (line.size() < 7 || (line.size() > 7 && line[7] != ','))
        return std::nullopt;
    quint32 code = 0;
    for (qsizetype i = 0; i < 7; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + quint32(c - '0');
    }
    return code;
}

std::optional<quint32> codeOf(QStringView text) {
    if (text.size() != 7)
        return std::nullopt;
    quint32 code = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        code = code * 10 + quint32(c.unicode() - u'0');
    }
    return code;
}

// A byte of 0xE0 or above starts a three- or four-byte UTF-8 sequence.
bool hasLongUtf8Lead(QByteArrayView bytes) {
    for (const char c : bytes)
        if (quint8(c) >= 0xE0)
            return true;
    return false;
}

} // namespace

void PostalCodes::load(const QStringList& tablePaths) {
    // Old tables and index entries are dropped, so a second load replaces the first; the loaded
    // flag is set even when no file opens.
    paths_ = tablePaths;
    loaded_ = true;
    tables_.clear();
    index_.clear();
    for (const QString& path : tablePaths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Table table;
        table.bytes = file.readAll();
        // The encoding as the table reader decides it, without decoding the text: a mark,
        // else code page 932 unless the bytes are sound UTF-8 (see decodeFileBytes).
        const TextEncoding marked = encodingOfMark(table.bytes);
        if (marked == TextEncoding::Utf8Bom) {
            // The three mark bytes are removed so that offsets point into the text and the first
            // code starts at byte zero.
            table.bytes.remove(0, 3);
            table.utf8 = true;
        } else if (marked != TextEncoding::Cp932 || table.bytes.contains('\0')) {
            // UTF-16 and text with NUL bytes are left to the reader, and kept as UTF-8.
            const DecodedText decoded = decodeFileBytes(table.bytes);
            // UTF-16 text without a mark leaves the table empty, so none of its codes is indexed.
            table.bytes = decoded.damage == TextDamage::Utf16WithoutMark ? QByteArray()
                                                                        : decoded.text.toUtf8();
            table.utf8 = true;
        } else if (QUtf8StringView(table.bytes).isValidUtf8()) {
            bool cp932Valid = true;
            const bool longUtf8 = hasLongUtf8Lead(table.bytes);
            if (!longUtf8)
                (void)fromCp932(table.bytes, &cp932Valid);
            // Valid UTF-8 counts as UTF-8 only when it has a long lead byte or fails as code page
            // 932; otherwise, as with bytes that are not valid UTF-8, it stays code page 932.
            table.utf8 = longUtf8 || !cp932Valid;
        }
        // The table's number is its position after the push below, so it is taken first.
        const quint32 number = quint32(tables_.size());
        for (const detail::ByteLine& line : detail::byteLines(table.bytes, 0)) {
            const auto code = codeOf(QByteArrayView(table.bytes).sliced(line.offset, line.length));
            if (code && !index_.contains(*code))
                index_.insert(*code, {number, quint32(line.offset), quint32(line.length)});
        }
        tables_.push_back(std::move(table));
    }
}

QString PostalCodes::addressOf(QStringView sevenDigits) const {
    // Only exactly seven digits are looked up; "123-4567" returns empty.
    const auto code = codeOf(sevenDigits);
    if (!code)
        return {};
    const auto found = index_.constFind(*code);
    if (found == index_.constEnd())
        return {};
    const Table& table = tables_[found->table];
    const QByteArray bytes = table.bytes.sliced(found->offset, found->length);
    const QString line = table.utf8 ? QString::fromUtf8(bytes) : fromCp932(bytes);
    return ZipRow::fromLine(line).address();
}

} // namespace kivora
