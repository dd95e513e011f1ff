#pragma once

#include "store/records/History.h"
#include "widgets/MasterNumberField.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace kivora {

struct AppContext;
template <typename Record> class RecordTableModel;
class StringGridView;

// The history of one customer: the entry list, the customer's
// scheduled visits and one entry at a time in the tabbed input area. Saving or deleting
// an entry rewrites User_<code>.Dat, the entry's memo and attachment list files and asks
// the main window for the matching schedule change.
class TSub_UserLogForm final : public QDialog {
    Q_OBJECT
public:
    TSub_UserLogForm(AppContext& context, UserRow customer, QWidget* parent = nullptr);

    // The customer as the editor leaves it: LastDate is the entry date of the last entry
    // added, otherwise as handed in.
    const UserRow& customer() const { return customer_; }

signals:
    // An entry was added: the customer's last visit is now `lastDate` ("yyyymmdd"), which
    // the customer list writes into User.Tbl.
    void lastVisitChanged(const QString& lastDate);

public:

    // A customer code that cannot name the history files is refused before the window
    // shows: the message was given at creation and exec() returns Rejected at once.
    int exec() override;
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { View, Adding, Changing };

    struct PartLine {
        QLabel* caption = nullptr;   // Lbl_Bn
        QLineEdit* number = nullptr; // Edt_Zn
        QPushButton* search = nullptr;
        QLabel* name = nullptr;     // Lbl_Zn
        QLineEdit* model = nullptr; // Edt_Bn
        QPushButton* clear = nullptr;
    };

    // Building the screen.
    void createHeaderArea();
    void createButtons();
    void createLists();
    void createTabs();
    QWidget* createEntryTab();
    QWidget* createNextTab();
    QWidget* createPartsTab();
    QWidget* createAttachmentTab();
    void layoutControls();
    void applyStoredGeometry();

    // Loading and showing.
    void UserLog_Load();
    void makeTopRowCurrent();
    void fillScheduleList();
    void fillPickLists();
    void Sub_New();
    void Sub_StrinGrid1_Click();
    void showEntry(const UserLogRow& entry);
    void enterViewMode(bool showFirstTab);
    void setMode(Mode mode);
    void clearEntryFields();
    void showReadability(const StoredEntryFiles& stored);
    void setNextTicked(bool ticked, bool runTickHandler);

    // Handlers.
    void SpeedB_SaveClick();
    void SpeedB_CancelClick();
    void SpeedB_DelClick();
    void SpeedB_NextClick();
    void SpeedB_MaeClick();
    void CheckB_NextClick(bool checked);
    void partClearClick(int line);
    void SpeedB_TenpuClick();
    void SpeedB_Tenpu_DelClick();
    void ListBox1DblClick();
    void SpeedB_FolderClick();

    // Work and parts.
    void applyWork(const SekoRow& work);
    void applyPart(int line, const ZairyoRow& part, bool cancelled);
    QString partName(const QString& number) const;

    // Saving.
    EntryInput screenInput() const;
    EntryScreen screenEntry() const;
    void showCleanedTexts(const EntryInput& input);
    bool writeHistory(const QVector<UserLogRow>& newestFirst);
    bool applyScheduleChange(std::optional<ScheduleChange> operation, const EntryInput& input);
    bool writeEntryFiles(const QString& logKey);
    void keepSavedEntryOpen(int row, const UserLogRow& entry);
    // The schedule line of the entry `logKey` as the input asks for it.
    YoteiRow scheduleRequest(const QString& logKey, const EntryInput& input) const;
    QString selectedAttachment() const;
    void storeGeometry();

    AppContext& context_;
    UserRow customer_;
    CustomerFiles files_;
    QString refusal_;
    bool historyUnreadable_ = false;
    bool damageReported_ = false; // replaced bytes of the history are told once per opening
    bool historyDamaged_ = false; // the history file was read with bytes that fit no character
    // The masters as the store held them when the window opened, and their indexes.
    QVector<SekoRow> workRecords_;
    QVector<ZairyoRow> partRecords_;
    MasterIndexes masters_;
    SekoRow work_; // the work last applied, for the title proposed when 次回予定 is ticked
    Mode mode_ = Mode::View;
    QString CurrentLogKey;
    int openRow_ = -1; // list row of the open entry, -1 while none is open
    OpenedEntry opened_;
    // The open entry's memo and attachment list files as they are on disk; a save writes
    // only what differs from them and never a file that could not be read.
    StoredEntryFiles storedFiles_;
    bool centred_ = false;

    QLabel* Lbl_Hed_Name = nullptr;
    QLabel* Lbl_Hed_Kana = nullptr;
    QLabel* Lbl_Hed_Zip = nullptr;
    QLabel* Lbl_Hed_Addrees = nullptr;
    QLabel* Lbl_Hed_tel1 = nullptr;
    QLabel* Lbl_Hed_Tel2 = nullptr;
    QWidget* headerPanel_ = nullptr;

    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_New = nullptr;
    QPushButton* SpeedB_Save = nullptr;
    QPushButton* SpeedB_Cancel = nullptr;
    QPushButton* SpeedB_Del = nullptr;
    QPushButton* SpeedB_Word = nullptr;
    QPushButton* SpeedB_Mae = nullptr;
    QPushButton* SpeedB_Next = nullptr;
    QLabel* Lbl_Mode = nullptr;

    QLabel* Label1 = nullptr;
    RecordTableModel<UserLogRow>* grid1Model_ = nullptr;
    StringGridView* StringGrid1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    RecordTableModel<YoteiRow>* grid2Model_ = nullptr;
    StringGridView* StringGrid2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    QTabWidget* PageControl3 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QDateEdit* DateTimeP1 = nullptr;
    QLineEdit* Edt_Syu = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edt_Man = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Lbl_SNO = nullptr;
    QLineEdit* Edt_SNO = nullptr;
    QPushButton* SpeedB_SNO = nullptr;
    QLabel* Lbl_SMekar = nullptr;
    QLabel* Lbl_SName = nullptr;
    QLineEdit* Edt_SName = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    QCheckBox* CheckB_Next = nullptr;
    QDateEdit* DateTimeP2 = nullptr;
    QLabel* Lbl_Next = nullptr;
    QLineEdit* Edt_Next = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

    std::array<PartLine, 5> partLines_;

    QPushButton* SpeedB_Tenpu = nullptr;
    QPushButton* SpeedB_Tenpu_Del = nullptr;
    QListWidget* ListBox1 = nullptr;
};

} // namespace kivora
