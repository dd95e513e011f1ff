#pragma once

#include "store/documents/LedgerDocument.h"

#include <QDialog>

class QLabel;
class QTimer;

namespace kivora {

struct AppContext;

// Writes one customer's ledger as a document in the documents folder, unattended: the
// window shows itself, builds the document after a moment, reports and closes. The path
// is the window's documentPath(); it names an existing file only when the document was
// written.
class TDaichoForm final : public QDialog {
    Q_OBJECT
public:
    // The customer's ledger; schedules and entries in the order the history editor shows
    // them.
    TDaichoForm(AppContext& context, UserRow customer, QVector<LedgerSchedule> schedules,
                QVector<UserLogRow> entries, QWidget* parent = nullptr);

    // Milliseconds between showing the window and building the document.
    void setStartDelay(int milliseconds);
    // The document's path once the window began to write it (empty before).
    const QString& documentPath() const { return documentPath_; }

    // The history editor's 台帳 button: the ledger of its grids (entry list with the
    // fields in columns 1-19, schedule list with date and content in columns 1 and 2),
    // then the document opened when it was written.
    static void openFor(AppContext& context, const UserRow& customer,
                        const QVector<UserLogRow>& history,
                        const QVector<YoteiRow>& schedules, QWidget* parent);

private:
    void Timer1Timer();
    void buildDocument();
    void progress(const QString& text);

    AppContext& context_;
    UserRow customer_;
    QString documentPath_;
    QVector<LedgerSchedule> schedules_;
    QVector<UserLogRow> entries_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Lbl_Name = nullptr;
    QLabel* Lbl_Msg = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace kivora
