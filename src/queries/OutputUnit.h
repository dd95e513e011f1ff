#pragma once

#include "store/documents/Labels.h"
#include "store/queries/OutputRequest.h"

#include <QDialog>
#include <QVector>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kivora {

struct AppContext;
struct Failure;

// The message of a label document that could not be written, with the reason.
QString labelSaveFailureMessage(const Failure& failure);

// The output dialog: asks where a list output goes and with which options. The caller
// fills Title, BaseName, Kind and BuildLabels of the request and runs ask(), which returns
// the request with the answers when the dialog ended with OK: its Path then names the file
// to write, with the extension of its kind. With BuildLabels 1 the dialog writes the label
// document of `labels` itself on OK; when that fails it reports why and returns nothing.
class TOutPutForm final : public QDialog {
    Q_OBJECT
public:
    TOutPutForm(AppContext& context, OutputRequest request, QVector<MailingLabel> labels = {},
                QWidget* parent = nullptr);

    // Shows the dialog modally; the answered request on OK, nothing otherwise.
    std::optional<OutputRequest> ask();
    // The answered request once the dialog ended with OK; nothing before or otherwise.
    const std::optional<OutputRequest>& answer() const { return answer_; }

private:
    void createControls();
    void SpeedB_SanClick();
    void CheckBox1Click(bool checked);
    void SpeedB_OKClick();
    void SpeedB_CancelClick();
    bool writeLabels();
    QString documentsFolder() const;

    AppContext& context_;
    OutputRequest request_;
    std::optional<OutputRequest> answer_;
    QVector<MailingLabel> labels_;

    QLabel* Lbl_File = nullptr;
    QLineEdit* Edt_Path = nullptr;
    QPushButton* SpeedB_San = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckB_Auto = nullptr;
    QCheckBox* CheckB_Hed = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckB_Keisen = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* GroupBox3 = nullptr; // labels three across or postcards
    QRadioButton* RadioB_Label = nullptr;
    QRadioButton* RadioB_Hagaki = nullptr;
    QPushButton* SpeedB_OK = nullptr;
    QPushButton* SpeedB_Cancel = nullptr;
    QLabel* Lbl_Msg = nullptr;
};

} // namespace kivora
