#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// One mailing label: postal code, address and name.
struct MailingLabel {
    QString Zip, Address, Name;
    friend bool operator==(const MailingLabel&, const MailingLabel&) = default;
};

// Characters of one address line on a label.
inline constexpr int kLabelLineLength = 15;
// Labels across a sheet.
inline constexpr int kLabelsAcross = 3;

// The three address lines of a label: characters 1-15, 16-30 and 31-45 (counted as
// characters, so a pair of surrogates is never cut); lines past the address are empty
// and characters after the 45th are dropped.
QStringList labelAddressLines(const QString& address);

// The seven lines of a label: two empty lines, "　〒" + postal code, the three address
// lines each preceded by "　" (empty lines stay empty), "　" + name + " 様".
QStringList labelLines(const MailingLabel& label);

// Labels of the follow-up list. Rows hold the result grid's cells, index 0 being grid
// column 1 (so the customer code of column 21 is at index 20). One label for each run of
// consecutive rows with the same customer code: postal code column 24, address 23, name 22.
QVector<MailingLabel> followUpLabels(const QVector<QStringList>& rows);

// Labels of the schedule query list: every row one label, in order. Rows hold the grid's
// cells from column 1 (customer code, date, content, name, address, staff, postal code,
// TEL1, TEL2).
QVector<MailingLabel> scheduleLabels(const QVector<QStringList>& rows);

} // namespace kivora
