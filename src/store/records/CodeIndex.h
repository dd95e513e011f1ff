#pragma once

#include <QStringList>
#include <QStringView>

#include <string_view>
#include <unordered_map>

namespace kivora {

// Index from the code in field 1 of table lines to the first line that carries it. The
// keys are views into the lines, which must outlive the index. Joins of whole tables look
// up one code per row, so the index is a plain hash map of views.
class FirstFieldIndex {
public:
    explicit FirstFieldIndex(const QStringList& lines);
    // Position of the first line with the code, -1 when there is none.
    qsizetype find(QStringView code) const;

private:
    static std::u16string_view key(QStringView text) { return {text.utf16(), size_t(text.size())}; }
    std::unordered_map<std::u16string_view, qsizetype> index_;
};

} // namespace kivora
