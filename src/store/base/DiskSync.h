#pragma once

#include <QString>

namespace kivora {

// Puts written data on the medium. A copy is reported done only after its bytes and the
// folder entry that names it are there: a USB stick pulled at the success message must
// not hold cut files. The platform layer provides the system's; tests may put in one that
// fails.
class DiskSync {
public:
    virtual ~DiskSync() = default;
    // The data of the file open under handle (a descriptor open for writing). Empty on
    // success, otherwise what the system said.
    virtual QString syncFile(int handle) const = 0;
    // The entries of folder: names created, replaced or removed in it.
    virtual QString syncFolder(const QString& folder) const = 0;
};

// The disk sync every copy uses, installed once when a program starts. Without one, a
// copy cannot be made durable and fails.
void setDiskSync(const DiskSync* sync);
const DiskSync* diskSync();

} // namespace kivora
