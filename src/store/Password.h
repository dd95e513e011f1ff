#pragma once

#include <QString>

namespace kivora {

// The start-up password is kept scattered: four characters in the PASS/KEY setting and
// the middle characters in a small file of the program folder.
struct StoredPassword {
    QString password;
    QString error; // the message to report when the stored parts are damaged
};

// Reassembles the password from the 21-character key and the password file's text.
StoredPassword assemblePassword(const QString& passKey, const QString& fileText);

// The key and the file text that store password (6 to 8 characters).
QString passwordKeyFor(const QString& password);
QString passwordFileTextFor(const QString& password);

} // namespace kivora
