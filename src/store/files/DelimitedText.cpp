#include "store/files/DelimitedText.h"

#include <QFile>
#include <QLocale>
#include <algorithm>

namespace kivora {

namespace {

constexpr qint64 kReadChunk = 4LL * 1024 * 1024;
constexpr int kRecordsPerProgress = 2048;
constexpr int kRecordsForSeparator = 20;

// Percent of a part of the work: the part from `from` to `to` percent of the whole.
ReadProgress partOf(const ReadProgress& whole, int from, int to) {
    if (!whole)
        return {};
    return [whole, from, to](int percent) { return whole(from + (to - from) * percent / 100); };
}

bool startsWithBytes(const QByteArray& bytes, QByteArrayView magic) {
    return bytes.startsWith(magic);
}

// The line (from 1) that position of text lies on, counting CR LF, CR and LF as one break.
int lineAt(QStringView text, qsizetype position) {
    int line = 1;
    for (qsizetype i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

QString sizeInMegabytes(qint64 bytes) {
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Cuts text into records. Works on positions into the text, so an unquoted field is taken
// as one slice rather than character by character.
class Parser {
public:
    Parser(QStringView text, QChar separator, const ReadProgress& progress)
        : text_(text), separator_(separator), progress_(progress) {}

    Result<DelimitedTable> run() {
        table_.separator = separator_;
        const qsizetype n = text_.size();
        qsizetype i = 0;
        while (i < n) {
            if (text_[i] == u'"') {
                const int quoteLine = line_;
                const std::optional<qsizetype> after = quoted(i + 1);
                if (!after)
                    return fail(Cause::MalformedText, QString(),
                                QStringLiteral("%1行目で始まる引用符（\"）が閉じられていません。")
                                    .arg(quoteLine));
                i = *after;
            }
            // The unquoted field, or what follows a closing quote before the separator
            // (kept, as spreadsheets keep it).
            const qsizetype start = i;
            while (i < n && text_[i] != separator_ && text_[i] != u'\r' && text_[i] != u'\n')
                ++i;
            field_ += text_.sliced(start, i - start);
            if (i >= n)
                break;
            if (text_[i] == separator_) {
                endField();
                ++i;
                continue;
            }
            i += text_[i] == u'\r' && i + 1 < n && text_[i + 1] == u'\n' ? 2 : 1;
            ++line_;
            if (!endRecord(i))
                return fail(Cause::Cancelled, QString());
        }
        // The last record, unless the text ended with its line break.
        if (!(row_.isEmpty() && field_.isEmpty() && !fieldStarted(n)))
            endRecord(n);
        return std::move(table_);
    }

private:
    // Reads a quoted field's content from just after its opening quote; the position after
    // the closing quote, nothing when the text ends first.
    std::optional<qsizetype> quoted(qsizetype i) {
        const qsizetype n = text_.size();
        while (i < n) {
            const QChar c = text_[i];
            if (c == u'"') {
                if (i + 1 < n && text_[i + 1] == u'"') {
                    field_ += u'"';
                    i += 2;
                    continue;
                }
                quotedField_ = true;
                return i + 1;
            }
            if (c == u'\r' || c == u'\n') {
                i += c == u'\r' && i + 1 < n && text_[i + 1] == u'\n' ? 2 : 1;
                field_ += u'\n';
                ++line_;
                continue;
            }
            const qsizetype start = i;
            while (i < n && text_[i] != u'"' && text_[i] != u'\r' && text_[i] != u'\n')
                ++i;
            field_ += text_.sliced(start, i - start);
        }
        return std::nullopt;
    }

    // Whether the text ends inside a record that a separator or a quote has begun.
    bool fieldStarted(qsizetype end) const { return quotedField_ || recordStart_ < end; }

    void endField() {
        row_.append(field_);
        field_.clear();
        blankQuoted_ = blankQuoted_ || quotedField_;
        quotedField_ = false;
    }

    // Ends the record whose line break ends before `next`; false when the reader is told
    // to stop.
    bool endRecord(qsizetype next) {
        endField();
        // A blank line (nothing, not even a quoted empty field) is no record.
        const bool blank = row_.size() == 1 && row_.front().isEmpty() && !blankQuoted_;
        if (!blank) {
            table_.columnCount = std::max(table_.columnCount, int(row_.size()));
            table_.rows.append(std::move(row_));
            table_.lineNumbers.append(recordLine_);
        }
        row_ = {};
        blankQuoted_ = false;
        recordStart_ = next;
        recordLine_ = line_;
        if (progress_ && table_.rows.size() % kRecordsPerProgress == 0 && !text_.isEmpty())
            return progress_(int(next * 100 / text_.size()));
        return true;
    }

    QStringView text_;
    QChar separator_;
    const ReadProgress& progress_;
    DelimitedTable table_;
    QStringList row_;
    QString field_;
    bool quotedField_ = false;
    bool blankQuoted_ = false;
    qsizetype recordStart_ = 0;
    int line_ = 1;
    int recordLine_ = 1;
};

} // namespace

QChar detectSeparator(QStringView text) {
    qsizetype tabs = 0, commas = 0;
    int records = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size() && records < kRecordsForSeparator; ++i) {
        const QChar c = text[i];
        if (c == u'"')
            inQuotes = !inQuotes; // a doubled quote toggles twice
        else if (inQuotes)
            continue;
        else if (c == u'\t')
            ++tabs;
        else if (c == u',')
            ++commas;
        else if (c == u'\n' || c == u'\r')
            ++records;
    }
    return tabs > 0 && tabs >= commas ? QChar(u'\t') : QChar(u',');
}

std::optional<QString> nonTextReason(const QByteArray& bytes) {
    if (startsWithBytes(bytes, "PK\x03\x04"))
        return QStringLiteral("Excel のブック（.xlsx）または ZIP 形式のファイルです。");
    if (startsWithBytes(bytes, QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return QStringLiteral("古い形式の Excel のブック（.xls）などのファイルです。");
    if (startsWithBytes(bytes, "%PDF"))
        return QStringLiteral("PDF ファイルです。");
    // UTF-16 text holds NUL bytes; its byte-order mark says so.
    const TextEncoding marked = encodingOfMark(bytes);
    if (marked == TextEncoding::Utf16LeBom || marked == TextEncoding::Utf16BeBom)
        return std::nullopt;
    if (bytes.contains('\0'))
        return QStringLiteral("文字ではないデータ（NUL バイト）が含まれています。");
    return std::nullopt;
}

Result<DelimitedTable> parseDelimitedText(QStringView text, QChar separator,
                                          const ReadProgress& progress) {
    return Parser(text, separator, progress).run();
}

Result<DelimitedTable> parseDelimitedBytes(const QByteArray& bytes, const QString& path,
                                           const ReadProgress& progress) {
    if (const std::optional<QString> reason = nonTextReason(bytes))
        return fail(Cause::NotText, path, *reason);
    DecodedText decoded = decodeFileBytes(bytes);
    if (decoded.damage == TextDamage::Utf16WithoutMark)
        return fail(Cause::UnknownEncoding, path);
    if (decoded.damage == TextDamage::InvalidBytes) {
        // The converter stands in U+FFFD or, for code page 932, the SUB control.
        const auto isStandIn = [](QChar c) {
            return c == QChar::ReplacementCharacter || c == QChar(0x1A);
        };
        const qsizetype bad = std::find_if(decoded.text.cbegin(), decoded.text.cend(), isStandIn) -
                              decoded.text.cbegin();
        return fail(Cause::UnknownEncoding, path,
                    QStringLiteral("%1行目に、Shift_JIS としても UTF-8 としても読めない"
                                   "文字があります。")
                        .arg(lineAt(decoded.text, std::max<qsizetype>(bad, 0))));
    }
    // Old exports end with the end-of-file mark of their system.
    if (decoded.text.endsWith(QChar(0x1A)))
        decoded.text.chop(1);
    Result<DelimitedTable> table =
        parseDelimitedText(decoded.text, detectSeparator(decoded.text), progress);
    if (!table.ok()) {
        Failure failure = table.failure();
        failure.path = path;
        return failure;
    }
    table.value().encoding = decoded.encoding;
    return table;
}

Result<DelimitedTable> readDelimitedFile(const QString& path, const ReadProgress& progress) {
    QFile file(path);
    if (!file.exists())
        return fail(Cause::NotFound, path);
    if (file.size() > kLargestDelimitedFile)
        return fail(Cause::TooLarge, path,
                    sizeInMegabytes(file.size()) + QStringLiteral("。読み込めるのは ") +
                        sizeInMegabytes(kLargestDelimitedFile) + QStringLiteral(" までです。"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, path, file.errorString());
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(size);
    const ReadProgress reading = partOf(progress, 0, 30);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return fail(Cause::ReadFailed, path, file.errorString());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > kLargestDelimitedFile) // grew while being read
            return fail(Cause::TooLarge, path, sizeInMegabytes(bytes.size()));
        if (reading && !reading(size > 0 ? int(bytes.size() * 100 / size) : 100))
            return fail(Cause::Cancelled, path);
    }
    return parseDelimitedBytes(bytes, path, partOf(progress, 30, 100));
}

} // namespace kivora
