/*
 * Runs the output dialog that asks where a list output goes and with which options, and writes the
 * label document itself when the request asks for labels. The constructor keeps the request and
 * labels and lays out the controls; the request's Kind decides which option groups show ("xls" the
 * workbook options, "doc" the label options and the format choice, any other kind none). The path
 * comes only from the picker button or the documents-folder checkbox, since the edit is read-only.
 * OK copies the options of the visible groups into the request, gives the path the extension of
 * the kind and stores the request in answer_ only when everything succeeded; ask() clears answer_,
 * runs the dialog modally and returns what OK left there.
 */
#include "OutputUnit.h"

#include "QueryControls.h"
#include "office/Outputs.h"
#include "office/Postcards.h"
#include "platform/Folders.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "widgets/FormControls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace kivora {

namespace {

// Any kind other than "xls" or "doc", an empty one included, gets the CSV filter.
QString saveFilter(const QString& kind) {
    if (kind == u"xls")
        return QStringLiteral("Excel ブック (*.xlsx)");
    if (kind == u"doc")
        return QStringLiteral("Word 文書 (*.docx)");
    return QStringLiteral("CSV ファイル (*.csv)");
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QGroupBox* makeGroup(QWidget* parent, const QString& name, const QString& caption,
                     const QRect& geometry) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    group->setGeometry(geometry);
    return group;
}

} // namespace

// The failure of the label document, with the reason the system gave.
QString labelSaveFailureMessage(const Failure& failure) {
    // The fixed advice comes first, and the reason from failureMessage follows after the blank
    // line that ends it.
    return QStringLiteral("Word文書を保存時にエラーが発生しました。\r\n"
                          "同一の文書をWordで開いていませんか？\r\n\r\n"
                          "一旦システムを終了し、再度起動して実施して下さい。\r\n"
                          "それでも同様のエラーが発生する場合、\r\n"
                          "たいへんお手数ですが、コンピュータを再起動して下さい。\r\n\r\n") +
           failureMessage(failure);
}

TOutPutForm::TOutPutForm(AppContext& context, OutputRequest request, QVector<MailingLabel> labels,
                         QWidget* parent)
    : QDialog(parent), context_(context), request_(std::move(request)), labels_(std::move(labels)) {
    setObjectName(QStringLiteral("OutPutForm"));
    setWindowTitle(request_.Title);
    // With CustomizeWindowHint and only the title hint, the title bar carries no minimize,
    // maximize or close buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(994, 328);
    createControls();
}

void TOutPutForm::createControls() {
    Lbl_File = makeLabel(this, QStringLiteral("Lbl_File"), request_.BaseName, {24, 24, 400, 24});
    Edt_Path = makeLineEdit(this, QStringLiteral("Edt_Path"), {24, 52, 880, 28},
                            Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    // Read-only, so the path changes only through the picker or the documents-folder checkbox.
    Edt_Path->setReadOnly(true);
    Lbl_File->setBuddy(Edt_Path);
    // No caption: the button shows only the standard open icon and its tooltip.
    SpeedB_San = makeButton(this, QStringLiteral("SpeedB_San"), {}, {912, 50, 56, 32});
    SpeedB_San->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedB_San->setToolTip(QStringLiteral("参照"));

    CheckBox1 = makeCheckBox(this, QStringLiteral("CheckBox1"),
                             QStringLiteral("とれあえずマイドキュメントへ、") + request_.BaseName +
                                 QStringLiteral("+日時 で保存する"),
                             {24, 92, 880, 24});

    GroupBox1 = makeGroup(this, QStringLiteral("GroupBox1"), QStringLiteral("Excel オプション"),
                          {24, 132, 440, 100});
    CheckB_Auto = makeCheckBox(GroupBox1, QStringLiteral("CheckB_Auto"),
                               QStringLiteral("オートフィルタ"), {16, 28, 300, 24});
    CheckB_Hed = makeCheckBox(GroupBox1, QStringLiteral("CheckB_Hed"),
                              QStringLiteral("ヘッダー行の固定"), {16, 60, 300, 24});

    // Same position as GroupBox1; the two never show together because one needs kind "xls" and the
    // other kind "doc".
    GroupBox2 = makeGroup(this, QStringLiteral("GroupBox2"), QStringLiteral("DMラベル　オプション"),
                          {24, 132, 600, 100});
    CheckB_Keisen = makeCheckBox(GroupBox2, QStringLiteral("CheckB_Keisen"),
                                 QStringLiteral("罫線を印刷する"), {16, 28, 300, 24});
    Label1 = makeLabel(GroupBox2, QStringLiteral("Label1"),
                       QStringLiteral("市販のラベルシートを使用しない場合、罫線を印刷する"),
                       {16, 56, 560, 20});
    Label2 = makeLabel(GroupBox2, QStringLiteral("Label2"), QStringLiteral("を選択して下さい。"),
                       {16, 76, 560, 20});
    GroupBox3 =
        makeGroup(this, QStringLiteral("GroupBox3"), QStringLiteral("形式"), {640, 132, 330, 100});
    RadioB_Label = new QRadioButton(QStringLiteral("DMラベル（3列）"), GroupBox3);
    RadioB_Label->setObjectName(QStringLiteral("RadioB_Label"));
    RadioB_Label->setGeometry(16, 28, 300, 24);
    // Labels are the default format; postcards only when chosen.
    RadioB_Label->setChecked(true);
    RadioB_Hagaki = new QRadioButton(QStringLiteral("はがき（宛名面）"), GroupBox3);
    RadioB_Hagaki->setObjectName(QStringLiteral("RadioB_Hagaki"));
    RadioB_Hagaki->setGeometry(16, 60, 300, 24);
    GroupBox1->setVisible(request_.Kind == u"xls");
    GroupBox2->setVisible(request_.Kind == u"doc");
    GroupBox3->setVisible(request_.Kind == u"doc");

    SpeedB_OK =
        makeButton(this, QStringLiteral("SpeedB_OK"), QStringLiteral("OK"), {760, 260, 100, 36});
    SpeedB_Cancel = makeButton(this, QStringLiteral("SpeedB_Cancel"), QStringLiteral("キャンセル"),
                               {868, 260, 100, 36});
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), {}, {24, 268, 700, 24});

    connect(SpeedB_San, &QPushButton::clicked, this, &TOutPutForm::SpeedB_SanClick);
    // The state, not the click: a box checked by assistive technology fills the path too.
    connect(CheckBox1, &QCheckBox::toggled, this, &TOutPutForm::CheckBox1Click);
    connect(SpeedB_OK, &QPushButton::clicked, this, &TOutPutForm::SpeedB_OKClick);
    connect(SpeedB_Cancel, &QPushButton::clicked, this, &TOutPutForm::SpeedB_CancelClick);
}

QString TOutPutForm::documentsFolder() const {
    // An empty setting falls back to the platform's documents folder.
    return context_.state.DocumentsFolder.isEmpty() ? kivora::documentsFolder()
                                                    : context_.state.DocumentsFolder;
}

void TOutPutForm::SpeedB_SanClick() {
    // Existing text is the starting point, so the picker reopens where the user left off; with no
    // text it starts at a timestamped name in the documents folder.
    const QString suggested = Edt_Path->text().isEmpty()
                                  ? defaultOutputPath(documentsFolder(), request_.BaseName,
                                                      request_.Kind, context_.services.clock.now())
                                  : Edt_Path->text();
    Dialogs& dialogs = context_.services.dialogs;
    // The picker asked about overwriting the name as chosen; when the extension of the kind
    // makes it another name, that file is asked about here, and No picks again.
    for (QString start = suggested;;) {
        const QString chosen =
            dialogs.saveFileName(request_.Title, start, saveFilter(request_.Kind));
        if (chosen.isEmpty())
            return;
        const QString path = pathForKind(chosen, request_.Kind);
        // Accepted when the extension changed nothing (the picker already asked about that name),
        // when the adjusted file does not exist, or when the user confirms overwriting it.
        if (path == chosen || !QFileInfo::exists(path) ||
            dialogs.confirm(QDir::toNativeSeparators(path) +
                            QStringLiteral(" は既に存在します。\r\n上書きしますか？"))) {
            Edt_Path->setText(path);
            return;
        }
        // On No the picker opens again at the adjusted name.
        start = path;
    }
}

void TOutPutForm::CheckBox1Click(bool checked) {
    // Unchecking leaves the path already filled in place.
    if (!checked)
        return;
    // A new account may have no documents folder yet.
    const QString folder = documentsFolder();
    // On failure the box is unchecked, which fires this slot again with false and returns at once.
    if (Status made = ensureFolder(folder); !made) {
        context_.report(made.failure());
        CheckBox1->setChecked(false);
        return;
    }
    Edt_Path->setText(
        defaultOutputPath(folder, request_.BaseName, request_.Kind, context_.services.clock.now()));
}

void TOutPutForm::SpeedB_OKClick() {
    // An empty path keeps the dialog open with the focus on the path.
    if (Edt_Path->text().isEmpty()) {
        Edt_Path->setFocus();
        return;
    }
    // Options of hidden groups are always 0, so a CSV request never carries workbook or label
    // flags even if a hidden box is checked; isVisibleTo works before the dialog is shown too.
    request_.AutoFilter = GroupBox1->isVisibleTo(this) && CheckB_Auto->isChecked() ? 1 : 0;
    request_.FreezeHeader = GroupBox1->isVisibleTo(this) && CheckB_Hed->isChecked() ? 1 : 0;
    request_.PrintBorders = GroupBox2->isVisibleTo(this) && CheckB_Keisen->isChecked() ? 1 : 0;
    request_.Postcards = GroupBox3->isVisibleTo(this) && RadioB_Hagaki->isChecked() ? 1 : 0;
    // The extension is applied again here because the checkbox path is never run through the
    // picker's adjustment.
    request_.Path = pathForKind(Edt_Path->text(), request_.Kind);
    // A failed label document has already been reported in writeLabels; the dialog then ends
    // rejected with no answer, so the caller gets nothing.
    if (request_.BuildLabels == 1 && !writeLabels()) {
        answer_.reset();
        reject();
        return;
    }
    // The answer is stored only after any label document was written.
    answer_ = request_;
    accept();
}

bool TOutPutForm::writeLabels() {
    BusyCursor busy;
    // Disabling the dialog keeps clicks away while showProgress lets repaints through.
    setEnabled(false);
    showProgress(Lbl_Msg, QStringLiteral("Word DMラベルを作成中です。"));
    showProgress(Lbl_Msg, QStringLiteral("Word文書を保存しています。"));
    const Status written =
        writeMailingDocument(labels_, request_, postcardSenderOf(context_.state.settings));
    showProgress(Lbl_Msg, QStringLiteral("Word文書を閉じています。"));
    // The message is cleared and the dialog re-enabled before any error report, so the report sees
    // a usable window.
    Lbl_Msg->clear();
    setEnabled(true);
    // The busy cursor is released before the error box so the user sees the normal cursor there.
    busy.release();
    if (!written) {
        context_.reportError(labelSaveFailureMessage(written.failure()));
        return false;
    }
    return true;
}

void TOutPutForm::SpeedB_CancelClick() {
    answer_.reset();
    reject();
}

std::optional<OutputRequest> TOutPutForm::ask() {
    // Cleared first so an answer from an earlier run never survives a second ask.
    answer_.reset();
    exec();
    return answer_;
}

} // namespace kivora
