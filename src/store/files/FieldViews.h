#pragma once

#include <QStringView>
#include <array>
#include <cstddef>

namespace kivora {

// Fields 1..N of a comma-separated line as views into it, split exactly as splitFields
// splits (missing fields empty, the N-th field running to the next comma), for hot loops
// that should not copy every field. The views are valid while the line is.
template <std::size_t N> std::array<QStringView, N> fieldViews(QStringView line) {
    static_assert(N > 0);
    // A plain loop: fields are a few characters long, too short for a library search to pay.
    std::array<QStringView, N> fields{};
    const QChar* const text = line.data();
    qsizetype start = 0;
    std::size_t field = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (text[i] != u',')
            continue;
        fields[field++] = line.sliced(start, i - start);
        start = i + 1;
        if (field == N)
            return fields;
    }
    fields[field] = line.sliced(start);
    return fields;
}

// Field 1 of a comma-separated line as a view.
inline QStringView firstFieldView(QStringView line) {
    const QChar* const text = line.data();
    for (qsizetype i = 0; i < line.size(); ++i)
        if (text[i] == u',')
            return line.first(i);
    return line;
}

// Where each of the first N fields of a line lies (start and length, in pairs), so a row can
// keep its line and cut a field out only when it is shown. Empty fields keep start 0.
template <std::size_t N, std::size_t M>
void fieldSpans(const QString& line, std::array<qint32, M>& spans) {
    static_assert(M == 2 * N);
    const auto fields = fieldViews<N>(line);
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].isEmpty())
            continue;
        spans[2 * i] = qint32(fields[i].data() - line.constData());
        spans[2 * i + 1] = qint32(fields[i].size());
    }
}

// Field i (0-based) of a line as its spans give it.
template <std::size_t M>
QStringView spannedField(const QString& line, const std::array<qint32, M>& spans, int i) {
    return QStringView(line).mid(spans[std::size_t(2 * i)], spans[std::size_t(2 * i + 1)]);
}

} // namespace kivora
