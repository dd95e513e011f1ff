/*
 * Maps each code to its first line: try_emplace leaves a key already there alone, so later lines
 * with the same code are ignored.
 */
#include "store/records/CodeIndex.h"

#include "store/files/FieldViews.h"

namespace kivora {

FirstFieldIndex::FirstFieldIndex(const QStringList& lines) {
    index_.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        index_.try_emplace(key(firstFieldView(lines[i])), i);
}

qsizetype FirstFieldIndex::find(QStringView code) const {
    const auto found = index_.find(key(code));
    return found == index_.end() ? -1 : found->second;
}

} // namespace kivora
