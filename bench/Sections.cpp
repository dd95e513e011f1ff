// The one registration list: a new section is a function in a file of its own, declared
// and listed here.
#include "Registry.h"

namespace kivora::bench {

Section startupSection();
Section customerListSection();
Section gridSortSection();
Section ledgerWriteSection();
Section historySection();
Section queriesSection();
Section outputsSection();
Section backupSection();
Section duplicateSection();
Section importSection();
Section restorePointsSection();

const std::vector<Section>& sections() {
    static const std::vector<Section> list{
        startupSection(),   customerListSection(), gridSortSection(), ledgerWriteSection(),
        historySection(),   queriesSection(),      outputsSection(),  backupSection(),
        duplicateSection(), importSection(),      restorePointsSection(),
    };
    return list;
}

} // namespace kivora::bench
