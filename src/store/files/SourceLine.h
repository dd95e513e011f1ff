#pragma once

#include "store/files/Encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>

#include <memory>
#include <utility>

namespace kivora {

// The bytes one line of a table file was read from, kept with the record (or line) made
// of it. A save writes these bytes again while the record still makes the text they were
// read as: a line the user did not change goes back byte for byte, with its NEC-selected
// codes and any damaged bytes exactly as they were, and is not encoded at all.
//
// The bytes stay in the file's buffer, which every line read from it shares; a line
// holds its place in it and a fingerprint of its text.
class SourceLine {
public:
    SourceLine() = default;
    SourceLine(std::shared_ptr<const QByteArray> file, qsizetype offset, qsizetype length,
               TextEncoding encoding, QStringView text);

    bool isKnown() const { return file_ != nullptr; }
    // The bytes read (without the comma a withTrailingComma source adds).
    QByteArrayView bytes() const;
    // Appends the line's bytes as they are written.
    void appendTo(QByteArray& out) const;
    // The encoding of the file the bytes came from.
    TextEncoding encoding() const { return encoding_; }
    // True when text is still the text the bytes were read as.
    bool holds(QStringView text) const;
    // The bytes before the line's field separator number `commas` (1-based), for the same
    // line cut to fewer fields whose text is `cutText`; unknown when the line has fewer
    // separators. A comma is one byte in every encoding the sources are kept for.
    SourceLine cutBeforeComma(int commas, QStringView cutText) const;
    // The source of the same line with one more (empty) field: its text is this line's
    // text followed by ",", its bytes these bytes followed by ",".
    SourceLine withTrailingComma() const;

private:
    std::shared_ptr<const QByteArray> file_;
    qsizetype offset_ = 0;
    qsizetype length_ = 0;
    size_t textHash_ = 0;
    TextEncoding encoding_ = TextEncoding::Cp932;
    bool trailingComma_ = false;
};

// The sources of a table held as a list of line texts, found by a line's text. The line
// list is the table's record list there, so this is where its lines keep their bytes.
//
// Lines are noted as they are read and indexed by their text only at the first find (the
// write of a changed table), so a table that is only read and shown costs no index.
// Not for use from two threads at once.
class LineSources {
public:
    void add(const QString& text, const SourceLine& source);
    // The source of a line read with exactly this text (the last one added); an unknown
    // one when there is none.
    SourceLine find(const QString& text) const;
    bool isEmpty() const { return byText_.isEmpty() && noted_.isEmpty(); }
    void reserve(qsizetype lines) { noted_.reserve(lines); }
    void clear() {
        byText_.clear();
        noted_.clear();
    }

private:
    mutable QHash<QString, SourceLine> byText_;
    // Added since the last find, in order.
    mutable QVector<std::pair<QString, SourceLine>> noted_;
};

} // namespace kivora
