#pragma once

#include "store/app/AppContext.h"
#include "store/records/DataStore.h"
#include "store/rules/Overview.h"
#include "widgets/RecordTableModel.h"

#include <QMainWindow>
#include <QSet>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kivora {

class StringGridView;

// Where the program runs from and where its installation record is kept.
struct StartupFolders {
    QString appFolder;   // ends with "/"
    QString setupFolder; // KivoraSetup folder, ends with "/"
};

// The main window: owns the shared state, loads every table at creation, shows the
// schedule overview and opens every other window.
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(MainState& state, Services services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs the creation steps. Returns false when the program cannot go on (the reason
    // has been shown); the window must then not be shown.
    bool FormCreate(const StartupFolders& folders);
    // True when the password gate refused: the window closes as soon as it is shown.
    bool closeRequested() const { return closeRequested_; }

    // The columns of the overview grid, in the order of OverviewColumn.
    static QVector<RecordTableModel<OverviewEntry>::Column> columns();

    AppContext& context() { return context_; }
    RecordTableModel<OverviewEntry>* overviewModel() const { return overviewModel_; }

    void Yotei_Load();
    void GridSort(int column);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void setupOverviewGrid();
    void updateTradeWordCaptions();
    void reportBadScheduleLines(const QVector<struct OverviewBadLine>& badLines);
    bool passwordGate();
    QAction* addMenuItem(class QMenu* menu, const QString& name, const QString& caption);

    void SpeedB_UserClick();
    void SpeedB_SekouClick();
    void SpeedB_ZairyoClick();
    void SpeedB_YoyeiMClick();
    void SpeedB_YoteiClick();
    void SpeedB_IventClick();
    void N4Click();
    void N7Click();
    void N9Click();
    void N16Click();
    void N17Click();
    void N20Click();
    // Opens folder + name with the user's program when such a file exists.
    void openIfPresent(const QString& folder, const QString& name);

    // Settings, password, manual backup, restore and staff bulk change; the close.
    void N10Click();
    void N12Click();
    void N19Click();
    void N24Click();
    void N22Click();
    void N25Click();
    void closeTimeHousekeeping();
    void showBusy(const QString& text);
    bool housekeepingRunning_ = false;

    MainState& state_;
    AppContext context_;
    DataStore store_{state_};
    void customersChanged();
    bool closeRequested_ = false;
    bool closing_ = false;
    bool centred_ = false;
    QSet<QString> reportedBadLines_;
    QSet<QString> reportedUnreadableFiles_;
    void reportReadProblemOnce(const Failure& failure);

    QPushButton* SpeedB_User = nullptr;
    QPushButton* SpeedB_Sekou = nullptr;
    QPushButton* SpeedB_Zairyo = nullptr;
    QPushButton* SpeedB_YoyeiM = nullptr;
    QPushButton* SpeedB_Yotei = nullptr;
    QPushButton* SpeedB_Ivent = nullptr;
    QRadioButton* RadioB_S1 = nullptr;
    QRadioButton* RadioB_S2 = nullptr;
    QRadioButton* RadioB_S3 = nullptr;
    StringGridView* StringGrid1 = nullptr;
    RecordTableModel<OverviewEntry>* overviewModel_ = nullptr;
    QCheckBox* CheckB_Auto = nullptr;
    QLabel* Lbl_Msg = nullptr;
    QLabel* Lbl_DataPath = nullptr;
};

} // namespace kivora
