#include "Encoding.h"

#include <QStringConverter>
#include <algorithm>
#include <optional>

namespace kivora {

namespace {

constexpr char kCp932Name[] = "Shift_JIS";

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
        if (static_cast<unsigned char>(bytes[i++]) != c)
            return false;
    return true;
}

QString decodeUtf8(const QByteArray& bytes, bool* ok) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

bool isPlainAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString fromCp932(const QByteArray& bytes, bool* ok) {
    if (isPlainAscii(bytes)) {
        if (ok)
            *ok = true;
        return QString::fromLatin1(bytes);
    }
    QStringDecoder decoder(kCp932Name);
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = decoder.isValid() && !decoder.hasError();
    return text;
}

QByteArray toCp932(const QString& text, bool* ok) {
    QStringEncoder encoder(kCp932Name);
    QByteArray bytes = encoder.encode(mapToCp932Repertoire(text));
    if (ok)
        *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

DecodedText decodeFileBytes(const QByteArray& bytes) {
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        QStringDecoder decoder(QStringConverter::Utf8);
        return {decoder.decode(bytes.mid(3)), TextEncoding::Utf8Bom};
    }
    if (startsWith(bytes, {0xFF, 0xFE})) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return {decoder.decode(bytes.mid(2)), TextEncoding::Utf16LeBom};
    }
    if (startsWith(bytes, {0xFE, 0xFF})) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return {decoder.decode(bytes.mid(2)), TextEncoding::Utf16BeBom};
    }
    if (isPlainAscii(bytes))
        return {QString::fromLatin1(bytes), TextEncoding::Cp932};
    // Japanese text in code page 932 is practically never valid UTF-8 (its lead bytes
    // 0x81-0x9F are UTF-8 continuation bytes), while UTF-8 Japanese is often valid code
    // page 932 by accident; so a valid UTF-8 file with multi-byte characters is UTF-8.
    bool utf8Ok = false;
    QString utf8 = decodeUtf8(bytes, &utf8Ok);
    if (utf8Ok)
        return {utf8, TextEncoding::Utf8NoBom};
    bool cp932Ok = false;
    QString text = fromCp932(bytes, &cp932Ok);
    if (cp932Ok)
        return {text, TextEncoding::Cp932};
    // Neither reading is clean: keep the code page 932 reading, which is what the
    // system writes; the damaged bytes show as replacement characters.
    return {text, TextEncoding::Cp932};
}

namespace {

// The code-page-932 character for one that Linux input methods give in its place; the
// character itself when it needs no mapping.
QChar cp932Substitute(QChar c) {
    switch (c.unicode()) {
    case 0x301C:
        return QChar(0xFF5E); // WAVE DASH -> FULLWIDTH TILDE
    case 0x2016:
        return QChar(0x2225); // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212:
        return QChar(0xFF0D); // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x00A2:
        return QChar(0xFFE0); // CENT SIGN -> FULLWIDTH CENT SIGN
    case 0x00A3:
        return QChar(0xFFE1); // POUND SIGN -> FULLWIDTH POUND SIGN
    case 0x00AC:
        return QChar(0xFFE2); // NOT SIGN -> FULLWIDTH NOT SIGN
    case 0x2014:
        return QChar(0x2015); // EM DASH -> HORIZONTAL BAR
    default:
        return c;
    }
}

// The code page 932 bytes of text when they read back as the same text; nothing when
// the code page cannot carry it faithfully.
std::optional<QByteArray> faithfulCp932(const QString& text) {
    bool ok = false;
    QByteArray bytes = toCp932(text, &ok);
    if (!ok)
        return std::nullopt;
    // Some converters map a character to a near look-alike without flagging it;
    // only a faithful round trip counts.
    if (fromCp932(bytes) != mapToCp932Repertoire(text))
        return std::nullopt;
    return bytes;
}

} // namespace

QString mapToCp932Repertoire(const QString& text) {
    // Almost every text holds none of these; it is then returned without a copy.
    const auto needsMapping = [](QChar c) { return cp932Substitute(c) != c; };
    if (std::none_of(text.cbegin(), text.cend(), needsMapping))
        return text;
    QString out = text;
    for (QChar& c : out)
        c = cp932Substitute(c);
    return out;
}

bool fitsCp932(const QString& text) {
    return faithfulCp932(text).has_value();
}

QByteArray encodeFileText(const QString& text, TextEncoding preferred, TextEncoding* used) {
    auto withMark = [&](TextEncoding enc) {
        if (used)
            *used = enc;
        switch (enc) {
        case TextEncoding::Utf16LeBom: {
            QStringEncoder e(QStringConverter::Utf16LE);
            return QByteArray("\xFF\xFE", 2) + QByteArray(e.encode(text));
        }
        case TextEncoding::Utf16BeBom: {
            QStringEncoder e(QStringConverter::Utf16BE);
            return QByteArray("\xFE\xFF", 2) + QByteArray(e.encode(text));
        }
        case TextEncoding::Utf8NoBom:
            return text.toUtf8();
        default:
            return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
        }
    };
    // A file without a mark goes back as code page 932, the system's own format.
    if (preferred != TextEncoding::Cp932 && preferred != TextEncoding::Utf8NoBom)
        return withMark(preferred);
    if (std::optional<QByteArray> bytes = faithfulCp932(text)) {
        if (used)
            *used = TextEncoding::Cp932;
        return *std::move(bytes);
    }
    return withMark(TextEncoding::Utf8Bom);
}

} // namespace kivora
