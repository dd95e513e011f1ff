#pragma once

#include "store/base/Refusal.h"
#include "store/base/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kivora {

// The table files are code page 932 text that other programs read as such, so a field
// that goes into one may hold only what that code page can carry. (Memo files keep their
// Unicode fallback: each belongs to one entry only.)

// A typed text made fit for one field of a table line: the characters that end a field
// or that other readers of the tables take as quoting (, ' " \) and every control
// character (line breaks, tabs, NUL) are removed, all else is kept in order. A line break
// pasted into a field would otherwise end the record in the middle. Every text a user
// types for a table goes through here; memo files, which are free text, do not.
QString cleanFieldText(QStringView typed);

// The distinct characters of text that code page 932 cannot hold once the input method's
// forms are mapped onto it (〜 −), in the order they first appear; empty when all fit.
QString unstorableCharacters(QStringView text);

// A character of code page 932 commonly written for one it cannot hold ("𠮷" → "吉");
// empty when none is known.
QString storableStandIn(QStringView character);

// Fails with Cause::Unencodable when one of the texts holds a character the table files
// cannot store; the detail names each character with its usual stand-in.
Status checkStorable(const QStringList& texts);
// The same as a refusal of typed input (RefusalReason::Unstorable); `subject` names what
// holds the characters when the message should say so.
std::optional<Refusal> unstorableRefusal(const QStringList& texts, const QString& subject = {});

} // namespace kivora
