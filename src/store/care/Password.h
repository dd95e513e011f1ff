#pragma once

#include "store/app/Settings.h"
#include "store/base/Refusal.h"
#include "store/base/Result.h"

#include <QString>
#include <optional>

namespace kivora {

// The start-up password is kept scattered: four characters in the PASS/KEY setting and
// the middle characters in a small file of the program folder.
struct StoredPassword {
    QString password;
    QString error; // the message to report when the stored parts are damaged
};

// Reassembles the password from the 21-character key and the password file's text.
StoredPassword assemblePassword(const QString& passKey, const QString& fileText);
// Reads the password file and reassembles the password from it and the key; a file that
// cannot be read counts as empty, which the reassembly reports as damaged parts.
StoredPassword readStoredPassword(const QString& passKey, const QString& file);

// The key and the file text that store password (6 to 8 characters).
QString passwordKeyFor(const QString& password);
QString passwordFileTextFor(const QString& password);

} // namespace kivora

namespace kivora {

// New passwords are kept only as a salted slow hash (libsodium's crypto_pwhash_str) in
// PASS/KEY; the password file is no longer written. The scattered form above is still
// read, so a lock set up before keeps working until its password is entered once.

// Whether PASS/KEY holds a hash rather than the scattered characters.
bool isPasswordHash(const QString& passKey);
// The hash of password; empty when the hash could not be computed.
QString hashPassword(const QString& password);
bool verifyPasswordHash(const QString& hash, const QString& password);

// 6 to 8 printable ASCII characters, the only ones the hint (半角英数字) and every
// keyboard layout agree on.
bool isAcceptablePassword(const QString& password);
QString passwordRuleMessage();

// The password file of the scattered form in appFolder (any letter case), empty when none.
QString legacyPasswordFilePath(const QString& appFolder);

// Whether typed is the password the lock stores (either form).
bool matchesStoredPassword(const SizeSettings& settings, const QString& appFolder,
                           const QString& typed);

// Replaces a scattered password by its hash once it has been entered correctly: PASS/KEY
// gets the hash, then the password file is removed. The settings change only when the
// settings file was written.
Status migrateLegacyPassword(SizeSettings& settings, const QString& sizeIniPath,
                             const QString& appFolder, const QString& password);

// What the password window asks for.
struct PasswordRequest {
    bool change = false; // バスワードを変更する
    bool remove = false; // パスワードを削除する
    QString current;
    QString newPassword;
};

struct PasswordOutcome {
    std::optional<Refusal> refusal; // the request was refused; nothing was written
    std::optional<Failure> failure; // a write failed; the old state was kept
    bool changed = false;           // the new state is stored
};

// Registers, changes or removes the password. PASS/SW and PASS/KEY are written together in
// one replacement of Size.ini, so a failed write leaves the old lock state; only after it
// succeeded is the old password file removed. `settings` follows the file.
PasswordOutcome applyPasswordRequest(SizeSettings& settings, const QString& sizeIniPath,
                                     const QString& appFolder, const PasswordRequest& request);

} // namespace kivora
