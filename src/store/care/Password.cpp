/*
 * Locks the program with a password kept in Size.ini: new passwords are stored as libsodium Argon2
 * hash strings, while a key of the old form is still checked by rebuilding the password from
 * PassKey and the file seko157.dll in the program folder. matchesStoredPassword chooses between
 * the two forms by the "$argon2" prefix of PassKey. migrateLegacyPassword and applyPasswordRequest
 * store the hash through storeLockState, which changes the in-memory settings only after Size.ini
 * was written, and then remove the old file. passwordKeyFor and passwordFileTextFor build the old
 * form that assemblePassword reads back.
 */
#include "store/care/Password.h"

#include "store/files/IniFile.h"
#include "store/files/Zsubrtn.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace kivora {

namespace {
// Filler characters around the stored password characters; their values carry no meaning.
const QString kKeyHead = QStringLiteral("Kv7q");
const QString kKeyFill6 = QStringLiteral("x");
const QString kKeyFill8 = QStringLiteral("R2mZp9w");
const QString kKeyFill16 = QStringLiteral("Jd");
const QString kKeyTail = QStringLiteral("4sN");
const QString kFileFill2 = QStringLiteral("h");
const QString kFileFillers = QStringLiteral("bTe8");

// Positions count from 1; position 0 or one past the end gives a null QChar instead of reading
// outside the text.
QChar at(const QString& text, int position) {
    return position >= 1 && position <= text.size() ? text[position - 1] : QChar();
}

QString charAt(const QString& text, int position) {
    const QChar c = at(text, position);
    return c.isNull() ? QString() : QString(c);
}
} // namespace

// The first two and last two characters of the password come from positions 5, 18, 15 and 7 of
// passKey, which passwordKeyFor fills with p[0], p[1], p[l-2] and p[l-1]. The middle characters
// come from the file: its first character is their count, and they sit at positions 3, 5, 7 and so
// on.
StoredPassword assemblePassword(const QString& passKey, const QString& fileText) {
    StoredPassword result;
    const QString prefix = charAt(passKey, 5) + charAt(passKey, 18);
    const QString suffix = charAt(passKey, 15) + charAt(passKey, 7);
    QString middle;
    const QChar first = at(fileText, 1);
    // A first character that is not a digit, including the null from empty file text, sets the
    // error, but a password is still assembled from that character.
    if (first >= u'0' && first <= u'9') {
        const int count = first.unicode() - u'0';
        for (int i = 0; i < count; ++i)
            middle += charAt(fileText, 3 + 2 * i);
    } else {
        result.error = QStringLiteral("パスワードの一部が不正な状態です。(1)");
        middle = charAt(fileText, 1);
    }
    result.password = prefix + middle + suffix;
    return result;
}

StoredPassword readStoredPassword(const QString& passKey, const QString& file) {
    const Result<QString> text = LoadWholeText(file);
    return assemblePassword(passKey, text ? *text : QString());
}

QString passwordKeyFor(const QString& p) {
    const qsizetype l = p.size();
    // With filler lengths of 4, 1, 7 and 2 characters, the password characters land at positions
    // 5, 7, 15 and 18, the positions assemblePassword reads.
    return kKeyHead + p[0] + kKeyFill6 + p[l - 1] + kKeyFill8 + p[l - 2] + kKeyFill16 + p[1] +
           kKeyTail;
}

QString passwordFileTextFor(const QString& p) {
    // For a 7-character password the middle is characters 3 to 5, so the text is "3", a filler
    // character, then each middle character followed by one filler character; the middle
    // characters sit at positions 3, 5 and 7.
    const QString middle = p.mid(2, p.size() - 4);
    QString text = QString::number(middle.size()) + kFileFill2;
    for (qsizetype i = 0; i < middle.size(); ++i)
        text += middle[i] + kFileFillers.mid(i, 1);
    return text;
}

} // namespace kivora

namespace kivora {

namespace {

// sodium_init runs once, on the first call, and the result is reused by every later call.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only the exact text "1" means locked.
bool isLockOn(const SizeSettings& settings) {
    return settings.PassSw == u"1";
}

// Writes the lock state into Size.ini; `settings` takes it only when the write succeeded.
Status storeLockState(SizeSettings& settings, const QString& sizeIniPath, const QString& sw,
                      const QString& key) {
    // The write uses a copy, so a failed write leaves the caller's settings and its lock state as
    // they were.
    SizeSettings next = settings;
    next.PassSw = sw;
    next.PassKey = key;
    IniFile ini(sizeIniPath);
    const QString error = messageOf(writePassword(ini, next));
    if (!error.isEmpty())
        return fail(Cause::WriteFailed, sizeIniPath, error);
    settings = next;
    return {};
}

// When no old file exists, the path is empty and the call succeeds without removing anything.
Status removeLegacyFile(const QString& appFolder) {
    const QString file = legacyPasswordFilePath(appFolder);
    if (file.isEmpty() || QFile::remove(file))
        return {};
    return fail(Cause::RemoveFailed, file);
}

} // namespace

bool isPasswordHash(const QString& passKey) {
    return passKey.startsWith(QStringLiteral("$argon2"));
}

QString hashPassword(const QString& password) {
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a string ending in a NUL into the buffer, and fromLatin1 stops at
    // that NUL. Any failure gives an empty string, which callers treat as a write failure.
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool verifyPasswordHash(const QString& hash, const QString& password) {
    if (!sodiumReady() || !isPasswordHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

// Six to eight characters, each a printable ASCII character from space to tilde; any other
// character fails the test.
bool isAcceptablePassword(const QString& password) {
    if (password.size() < 6 || password.size() > 8)
        return false;
    for (const QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

QString passwordRuleMessage() {
    return refusalMessage(Refusal{RefusalReason::PasswordRule});
}

QString legacyPasswordFilePath(const QString& appFolder) {
    return findFileIgnoringCase(appFolder, QStringLiteral("seko157.dll"));
}

// A key of the old form needs the old file; without that file, no typed text matches. A file whose
// count character is not a digit matches nothing either.
bool matchesStoredPassword(const SizeSettings& settings, const QString& appFolder,
                           const QString& typed) {
    if (isPasswordHash(settings.PassKey))
        return verifyPasswordHash(settings.PassKey, typed);
    const QString file = legacyPasswordFilePath(appFolder);
    if (file.isEmpty())
        return false;
    const Result<QString> text = LoadWholeText(file);
    const StoredPassword stored = assemblePassword(settings.PassKey, text ? *text : QString());
    return stored.error.isEmpty() && stored.password == typed;
}

// A key that is already a hash is left alone. The hash is stored, with PassSw kept, before the old
// file is removed, so a failed write leaves the old form usable.
Status migrateLegacyPassword(SizeSettings& settings, const QString& sizeIniPath,
                             const QString& appFolder, const QString& password) {
    if (isPasswordHash(settings.PassKey))
        return {};
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return fail(Cause::WriteFailed, sizeIniPath, QStringLiteral("password hash"));
    if (Status stored = storeLockState(settings, sizeIniPath, settings.PassSw, hash); !stored)
        return stored;
    return removeLegacyFile(appFolder);
}

PasswordOutcome applyPasswordRequest(SizeSettings& settings, const QString& sizeIniPath,
                                     const QString& appFolder, const PasswordRequest& request) {
    PasswordOutcome outcome;
    const bool lockOn = isLockOn(settings);
    // When the lock is off, remove is ignored and a valid new password is required. Removing skips
    // the password rule, because no new password is needed.
    const bool removing = lockOn && request.remove;
    if (!removing && !isAcceptablePassword(request.newPassword)) {
        outcome.refusal = Refusal{RefusalReason::PasswordRule};
        return outcome;
    }
    if (lockOn) {
        // Exactly one of change and remove must be chosen; both set or neither set is refused.
        if (request.change == request.remove) {
            outcome.refusal = Refusal{RefusalReason::PasswordChooseOne};
            return outcome;
        }
        if (!matchesStoredPassword(settings, appFolder, request.current)) {
            outcome.refusal = Refusal{RefusalReason::PasswordWrongCurrent};
            return outcome;
        }
        if (request.change && request.newPassword == request.current) {
            outcome.refusal = Refusal{RefusalReason::PasswordSameAsCurrent};
            return outcome;
        }
    }

    Status stored;
    // Removing writes PassSw "0" with an empty key; setting or changing writes "1" with a fresh
    // hash.
    if (removing) {
        stored = storeLockState(settings, sizeIniPath, QStringLiteral("0"), QString());
    } else {
        const QString hash = hashPassword(request.newPassword);
        stored =
            hash.isEmpty()
                ? Status(fail(Cause::WriteFailed, sizeIniPath, QStringLiteral("password hash")))
                : storeLockState(settings, sizeIniPath, QStringLiteral("1"), hash);
    }
    if (!stored) {
        outcome.failure = stored.failure();
        return outcome;
    }
    outcome.changed = true;
    // The lock state is stored; a password file of the old form that cannot be removed
    // is reported but changes nothing for the next start.
    if (Status removed = removeLegacyFile(appFolder); !removed)
        outcome.failure = removed.failure();
    return outcome;
}

} // namespace kivora
