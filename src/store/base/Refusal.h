#pragma once

#include "store/base/Result.h"

#include <QString>

#include <optional>
#include <utility>

namespace kivora {

// Why typed input is not taken. Every check of what the user typed or chose answers with a
// refusal; the user's message is made from it in one place (refusalMessage).
enum class RefusalReason {
    // Shared by every window that stores typed text.
    Unstorable, // characters the tables cannot store (the failure names them)

    // Settings dialog.
    NoSekoWord,
    NoZairyoWord,
    NoRegion,

    // Password management.
    PasswordRule,
    PasswordChooseOne,
    PasswordWrongCurrent,
    PasswordSameAsCurrent,

    // Restore.
    RestoreNoFolder,
    RestoreDataFolder,      // the data folder itself or a folder inside it
    RestoreNoCustomerTable, // no User.Tbl directly inside the folder

    // Staff bulk change.
    StaffNoCurrentName,
    StaffNoNewName, // refused without a message: the cursor goes to the new name
    StaffSameNames,

    // Customer codes (subject: the code, or the refused character).
    CodeEmpty,           // an existing customer without a code: its files cannot be named
    CodeNotFileNamePart, // an existing code with / \ or ..
    CodeControlCharacter,
    CodeForbiddenCharacter,
    CodeDoubleDot,
    CodeEdgeBlank,
    CodeTooLong,

    // Customer header editor (holder: the customer that has the code).
    ZipNotEightCharacters,
    CustomerFieldsRequired,
    NewCustomerFieldsRequired,
    CodeTaken,

    // Customer history editor (subject: the user's word for works or parts).
    NextDateNotAfterEntry,
    NoWorkNumber,
    NoStaffName,
    NoKind,
    UnknownWorkNumber,
    UnknownPartNumber,

    // Work and parts master maintenance (subject: the user's word for the table; holder:
    // the record that has the number).
    MasterNumberAndNameRequired,
    MasterNameRequired,
    MasterNumberTaken,

    // Rows of an imported file that are not added (subject: what in the row is wrong; the
    // message without it is the reason's caption in the counts).
    ImportFieldsMissing, // no name, reading or address
    ImportUnstorable,    // characters code page 932 lacks
    ImportBadZip,        // a postal code that cannot be written as 000-0000
    ImportPhoneTooLong,  // more than 15 characters
    ImportBadCode,       // a code that cannot be part of a file name
    ImportCodeInUse,     // a code an existing customer has
    ImportCodeRepeated,  // a code that more than one row of the file carries
};

struct Refusal {
    explicit(false) Refusal(RefusalReason why, QString named = {}, QString heldBy = {})
        : reason(why), subject(std::move(named)), holder(std::move(heldBy)) {}

    RefusalReason reason;
    QString subject;                // what the message names: a word, a control, a code
    QString holder;                 // who already holds a code or number
    std::optional<Failure> failure; // Unstorable: which characters
};

// The reason of a refusal, nothing when nothing was refused.
inline std::optional<RefusalReason> reasonOf(const std::optional<Refusal>& refusal) {
    return refusal ? std::optional(refusal->reason) : std::nullopt;
}

// The user's Japanese message for a refusal (empty for a refusal told by the cursor alone).
QString refusalMessage(const Refusal& refusal);
// The same, empty when nothing was refused.
QString refusalMessage(const std::optional<Refusal>& refusal);

} // namespace kivora
