#pragma once

#include "store/base/Result.h"

#include <QDateTime>
#include <QString>

namespace kivora {

// What a query window asks of the output dialog and what the dialog answers: the dialog
// returns the request with its answers when it ended with OK (std::optional), nothing
// otherwise (the Accepted flag of earlier versions).
struct OutputRequest {
    // Set by the caller.
    QString Title;       // caption of the dialog
    QString BaseName;    // shown in the dialog and the stem of the default file name
    QString Kind;        // "xls", "doc" or "csv"
    int BuildLabels = 0; // 1: on OK the dialog writes the label document itself
    // Set by the dialog on OK.
    QString Path;         // the file to write, with the extension of its kind
    int AutoFilter = 0;   // workbook option "オートフィルタ"
    int FreezeHeader = 0; // workbook option "ヘッダー行の固定"
    int PrintBorders = 0; // label option "罫線を印刷する"
    int Postcards = 0;    // 1: postcards (はがき) instead of the labels three across
};

// ".xlsx", ".docx" or ".csv" for the kinds "xls", "doc" and "csv"; empty for another kind.
QString outputExtension(const QString& kind);

// The path a chosen file name is written to: the extension of the kind is added when the
// name has none of its own kind, and ".xls" / ".doc" become ".xlsx" / ".docx", so a file
// never carries an extension that lies about its format.
QString pathForKind(const QString& chosenPath, const QString& kind);

// The longest file name the file systems take, in bytes of the name's encoding.
constexpr qsizetype kMaxFileNameBytes = 255;

// The bytes a file name takes in the file system's encoding.
qsizetype fileNameBytes(const QString& name);

// A text made usable as part of a file name: characters no file name may hold (path
// separators, control characters and the ones Windows refuses) become "_", surrounding
// blanks and dots go, and the result is cut to at most maxBytes bytes of the file
// system's encoding, always between two characters.
QString fileNameSafe(const QString& text, qsizetype maxBytes = kMaxFileNameBytes);

// prefix + the text made safe + suffix, the text cut so the whole name fits in
// kMaxFileNameBytes.
QString fittedFileName(const QString& prefix, const QString& text, const QString& suffix);

// documentsFolder + base name + "yyyymmddhhnnss" + the extension of the kind.
QString defaultOutputPath(const QString& documentsFolder, const QString& baseName,
                          const QString& kind, const QDateTime& now);

// Creates the folder (and its parents) when it is missing.
Status ensureFolder(const QString& folder);

} // namespace kivora
