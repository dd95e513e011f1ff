/*
 * Keeps the single process-wide disk sync in an atomic pointer, null until setDiskSync installs
 * one.
 */
#include "store/base/DiskSync.h"

#include <atomic>

namespace kivora {

namespace {
std::atomic<const DiskSync*> installed{nullptr};
} // namespace

void setDiskSync(const DiskSync* sync) {
    installed.store(sync);
}

const DiskSync* diskSync() {
    return installed.load();
}

} // namespace kivora
