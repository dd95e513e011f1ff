#pragma once

#include "store/records/CustomerImport.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kivora {

struct AppContext;

// 顧客データの取り込み: brings customers in from a CSV or tab-separated export. The user
// picks the file, sees its first rows, maps its columns onto the customer fields, reads the
// result of the checks (rows to add, rows skipped and why, probable duplicates) and
// confirms; the rows are then added to User.Tbl in one save through the data store.
class TImportForm final : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(AppContext& context, QWidget* parent = nullptr);

    // Reads the file as if it had been picked (the picker's answer goes here).
    void loadFile(const QString& path);

    // The window cannot be left while a file is read or checked.
    void reject() override;

private:
    void createControls();
    void SpeedB_FileClick();
    void SpeedB_ImportClick();
    void fillPreview();
    void fillColumnChoices();
    void showMapping(const ImportMapping& mapping);
    ImportMapping chosenMapping() const;
    // Checks the rows again with the chosen mapping and shows the result.
    void recheck();
    void rememberMapping(const ImportMapping& mapping);
    // Runs work with a progress dialog; false when the user stopped it.
    bool withProgress(const QString& label, const std::function<bool(const ReadProgress&)>& work);

    AppContext& context_;
    std::optional<DelimitedTable> table_;
    std::optional<ImportPlan> plan_;
    QString path_;
    bool busy_ = false;

    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_File = nullptr;
    QPushButton* SpeedB_Import = nullptr;
    QLabel* Lbl_File = nullptr;
    QCheckBox* CheckB_Header = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    std::array<QComboBox*, kImportFields> columnCombos_{};
    QLabel* Lbl_Summary = nullptr;
    QPlainTextEdit* Memo_Result = nullptr;
};

} // namespace kivora
