#pragma once

#include <QStringView>
#include <span>

namespace kivora::sample {

// A written form with its katakana reading.
struct Reading {
    QStringView text;
    QStringView kana;
};

// A prefecture with the three-digit postal prefixes it owns and some of its cities.
struct Prefecture {
    QStringView name;
    int firstPrefix;
    int lastPrefix;
    QStringView areaCode; // telephone area code of its main city
    std::span<const QStringView> cities;
};

// A kind of work: the object worked on, the action, and the usual service cycle in days.
struct WorkAction {
    QStringView name;
    int cycleDays;
};

std::span<const Reading> surnames();
std::span<const Reading> givenNames();
// Company stems with readings; the generator adds the legal form.
std::span<const Reading> companyStems();

std::span<const Prefecture> kantoPrefectures();  // Zip3.Tbl
std::span<const Prefecture> kansaiPrefectures(); // Zip5.Tbl
std::span<const QStringView> townNames();
std::span<const QStringView> buildingNames();

std::span<const QStringView> workObjects();
std::span<const WorkAction> workActions();
std::span<const QStringView> makers();
std::span<const QStringView> workComments();
std::span<const QStringView> cancelReasons();

std::span<const QStringView> partNames();
std::span<const QStringView> partVariants();

std::span<const QStringView> memoSentences();
std::span<const QStringView> nextMemoSentences();
std::span<const QStringView> attachmentNames();

} // namespace kivora::sample
