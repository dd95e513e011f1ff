#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace kivora {

// How a table file's bytes carry its text. Files without a byte-order mark are
// code page 932; a mark (or text that code page 932 cannot hold) switches to Unicode.
enum class TextEncoding { Cp932, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf8NoBom };

// What reading a file's bytes as text could not do cleanly.
enum class TextDamage {
    None,
    InvalidBytes,     // bytes that fit neither encoding, shown as replacement characters
    Utf16WithoutMark, // NUL bytes in every other place: UTF-16 without a mark, not read
};

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Cp932;
    TextDamage damage = TextDamage::None;
};

// Decodes a whole file: a byte-order mark decides; otherwise code page 932, unless UTF-8
// is the sound reading: valid UTF-8 holding sequences of three or more bytes (code page
// 932 half-width katakana can look like two-byte UTF-8), or valid UTF-8 that is not valid
// code page 932. UTF-16 without a mark is not read at all.
DecodedText decodeFileBytes(const QByteArray& bytes);

// The encoding a byte-order mark at the start of bytes names; code page 932 without one.
TextEncoding encodingOfMark(const QByteArray& bytes);

// Maps characters that Linux input methods produce for code-page-932 characters
// (WAVE DASH, DOUBLE VERTICAL LINE, MINUS SIGN, ...) onto the ones the code page holds.
QString mapToCp932Repertoire(const QString& text);

// True when every character of text survives a round trip through code page 932
// (after mapToCp932Repertoire).
bool fitsCp932(const QString& text);

// Encodes text for a file that was read as `preferred`. Code page 932 is kept unless
// the text holds a character it cannot carry; then the text is written as UTF-8 with a
// byte-order mark so nothing is lost. `used` receives the encoding actually written.
QByteArray encodeFileText(const QString& text, TextEncoding preferred,
                          TextEncoding* used = nullptr);

// The text with every character that code page 932 cannot hold written as its code point,
// "[U+20BB7]", for text that must stay in the code page and keep a trace of each character.
QString withCodePointsOutsideCp932(const QString& text);

// Plain code page 932 conversion helpers (no fallback): for exports whose readers
// expect Shift_JIS only. Characters the code page cannot hold make `ok` false.
QByteArray toCp932(const QString& text, bool* ok = nullptr);
QString fromCp932(const QByteArray& bytes, bool* ok = nullptr);

// Encodes texts one after another into code page 932 (after mapToCp932Repertoire) with one
// converter pair: the bytes when they read back as the same text, nothing when the code
// page cannot carry the text faithfully. For writers that encode many lines one by one.
class Cp932LineEncoder {
public:
    Cp932LineEncoder();
    std::optional<QByteArray> encode(const QString& text);

private:
    QStringEncoder encoder_;
    QStringDecoder decoder_;
};

} // namespace kivora
