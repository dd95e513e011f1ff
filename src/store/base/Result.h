#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kivora {

// Why an operation failed. Callers and tests branch on the cause; the user's message is
// made from the cause, the path and the detail in one place (failureMessage).
enum class Cause {
    ReadFailed,                  // a file exists but could not be read
    NotFound,                    // a file or folder that must exist is missing
    UndecodableText,             // bytes that fit neither code page 932 nor UTF-8
    WriteFailed,                 // writing, flushing or renaming the file failed
    FolderRefusesNewFiles,       // the folder does not allow the temporary file beside the target
    SafetyCopyFailed,            // the copy into the system backup folder could not be made
    FolderNotCreatable,          // a folder could not be created
    CopyFailed,                  // copying a file failed
    RemoveFailed,                // removing a file failed
    NotRemovedWithoutSafetyCopy, // a file was kept: its copy into the backup folder failed
    InvalidName,                 // a name that cannot be a file name
    Unencodable,                 // text holds characters the table files cannot store
    Cancelled,                   // the user cancelled
    OutsideFolder,               // a listed file would be written outside its folder
    ProgramRunning,              // the program whose files are to be replaced is running
    UnknownEncoding, // text in an encoding the table files do not use (UTF-16 without a mark)
    UnsafeOverwrite, // a file with unreadable bytes would be replaced without a copy of them
    InvalidDate,     // a typed date that is not a valid "yyyy/mm/dd" date
    UserFileRefused, // a version-up would replace the user's data or settings
    LockHeld,        // another process holds the lock
    LockFailed,      // a lock file could not be opened or locked
    NotText,         // a file to be read as text holds no text (a workbook, a program)
    TooLarge,        // a file too large to be read
    MalformedText,   // text whose structure cannot be read (a quoted field never closed)
    CodeTaken,       // a customer code to be added is in use meanwhile
};

// A failed operation: its cause, the file or folder it concerns and what the system said.
struct Failure {
    Cause cause = Cause::WriteFailed;
    QString path;
    QString detail;
    // Whether the target file (when there was one) is still as it was before.
    bool originalKept = true;
};

// The user's Japanese message for a failure; long paths and details are cut in the middle.
QString failureMessage(const Failure& failure);

// text when it has at most limit characters, otherwise its beginning and end joined by
// "…" (the end of a path names the file, its beginning the place), limit characters in all.
QString elidedForMessage(const QString& text, qsizetype limit = 160);

// The value of a successful operation, or why it failed.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const Failure& failure() const { return std::get<1>(state_); }
    Cause cause() const { return failure().cause; }

private:
    std::variant<T, Failure> state_;
};

// Outcome of an operation that gives back nothing but success.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }
    Cause cause() const { return failure_->cause; }

private:
    std::optional<Failure> failure_;
};

using Status = Result<void>;

// The user's message of a failed status, empty on success.
inline QString messageOf(const Status& status) {
    return status.ok() ? QString() : failureMessage(status.failure());
}

inline Failure fail(Cause cause, QString path, QString detail = {}) {
    return Failure{cause, std::move(path), std::move(detail)};
}

} // namespace kivora
