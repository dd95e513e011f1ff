/*
 * Records where a line's bytes lie in a shared file buffer, together with a hash of the text they
 * were decoded to, so a writer can reuse those bytes when holds reports the text unchanged. Hash
 * equality alone decides. LineSources collects text and source pairs in a list and builds its hash
 * table only at the first find.
 */
#include "store/files/SourceLine.h"

#include <QHashFunctions>

namespace kivora {

namespace {

size_t fingerprintOf(QStringView text) {
    return qHash(text, size_t(0x6b69766f7261)); // any fixed seed: hashes are compared in-process
}

} // namespace

SourceLine::SourceLine(std::shared_ptr<const QByteArray> file, qsizetype offset, qsizetype length,
                       TextEncoding encoding, QStringView text)
    : file_(std::move(file)), offset_(offset), length_(length), textHash_(fingerprintOf(text)),
      encoding_(encoding) {}

QByteArrayView SourceLine::bytes() const {
    if (!file_)
        return {};
    return QByteArrayView(*file_).sliced(offset_, length_);
}

void SourceLine::appendTo(QByteArray& out) const {
    out += bytes();
    if (trailingComma_)
        out += ',';
}

bool SourceLine::holds(QStringView text) const {
    if (!file_)
        return false;
    // With a comma appended, the text must end with a comma, and only what precedes it is compared
    // with the stored hash.
    if (trailingComma_) {
        if (!text.endsWith(u','))
            return false;
        text.chop(1);
    }
    return fingerprintOf(text) == textHash_;
}

SourceLine SourceLine::withTrailingComma() const {
    // Only one comma can be appended; a source that already has one yields an unknown source.
    if (!file_ || trailingComma_)
        return {};
    SourceLine longer = *this;
    longer.trailingComma_ = true;
    return longer;
}

SourceLine SourceLine::cutBeforeComma(int commas, QStringView cutText) const {
    const QByteArrayView line = bytes();
    if (commas < 1 || !file_ || trailingComma_)
        return {};
    qsizetype at = -1;
    // Keeps the bytes before the commas-th comma; e.g. "a,b,c" with commas 2 keeps "a,b". cutText
    // must be the matching text, since its hash is the one stored.
    for (int seen = 0; seen < commas; ++seen) {
        at = line.indexOf(',', at + 1);
        if (at < 0)
            return {};
    }
    return SourceLine(file_, offset_, at, encoding_, cutText);
}

void LineSources::add(const QString& text, const SourceLine& source) {
    if (source.isKnown())
        noted_.append({text, source});
}

SourceLine LineSources::find(const QString& text) const {
    if (!noted_.isEmpty()) {
        // Pending pairs merge into the table here; for a repeated text the one added last wins, as
        // insert replaces.
        byText_.reserve(byText_.size() + noted_.size());
        for (auto& [noted, source] : noted_)
            byText_.insert(std::move(noted), std::move(source));
        noted_.clear();
        noted_.squeeze();
    }
    return byText_.value(text);
}

} // namespace kivora
