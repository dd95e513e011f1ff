// Renders Kivora_manual.pdf: the chapters of ManualText with pictures of the program's own
// windows, taken offscreen on generated sample data.
//
//   kivora-manual <output.pdf> [--shots <folder>]   (--shots also saves the pictures as PNG)
#include "ManualText.h"
#include "SampleData.h"

#include "FixedClock.h"
#include "koushin/KoushinUnit.h"
#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserLog.h"
#include "ledger/Sub_UserSelUnit.h"
#include "masters/Sub_MenSekoUnit.h"
#include "mirumo/MirumoWindow.h"
#include "setup/SetupUnit.h"
#include "shell/MainUnit.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"
#include "store/records/Customers.h"
#include "store/records/Records.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

using namespace kivora;

namespace {

// Windows are only photographed: every box is answered "no" or "cancelled" silently.
class SilentDialogs final : public Dialogs {
public:
    // Only errors reach standard error, so a failure while the pictures are taken is not lost;
    // every other box stays silent.
    void warning(const QString&) override {}
    void error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void information(const QString&) override {}
    // Every question is answered "no", so no window goes on to act on a confirmation.
    bool confirm(const QString&) override { return false; }
    void message(const QString&) override {}
    void errorWithCaption(const QString&, const QString&) override {}
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// Every launch request reports failure, so nothing outside the tool is opened while pictures are
// taken.
class NoLauncher final : public Launcher {
public:
    bool openDocument(const QString&) override { return false; }
    bool exploreFolder(const QString&) override { return false; }
    bool openUrl(const QString&) override { return false; }
    bool startProgram(const QString&, const QString&) override { return false; }
};

// Showing the window and processing events once lets it lay out and paint before grab renders it
// into an image.
QImage photograph(QWidget& window) {
    window.show();
    QApplication::processEvents();
    return window.grab().toImage();
}

// Writes sample data into one folder, opens the program's windows on it and keeps one picture per
// window under a name. renderPdf later registers each picture as "shot:<name>".
class WindowPictures {
public:
    explicit WindowPictures(const QString& folder) : folder_(withSlash(folder)) {}

    // The sample data must exist before the main form is created, and the ledger and works windows
    // reuse the main form's context. Failure of the sample data or of FormCreate returns false;
    // the later windows are photographed regardless of what they show.
    bool take() {
        sample::SampleDataOptions options;
        options.customers = 60;
        options.entries = 400;
        options.schedule = 60;
        options.works = 20;
        options.parts = 40;
        if (const auto summary = sample::writeSampleData(folder_, options); !summary.ok()) {
            std::fprintf(stderr, "sample data: %s\n", qPrintable(summary.error));
            return false;
        }
        Services services{dialogs_, clock_, launcher_};
        TMainForm main(state_, services);
        // The main form is given the sample folder and a KivoraSetup folder under it.
        if (!main.FormCreate({folder_, folder_ + QStringLiteral("KivoraSetup/")}))
            return false;
        shots_[QStringLiteral("main")] = photograph(main);
        takeLedger(main);
        {
            TSub_MenSekoForm works(main.context(), &main);
            shots_[QStringLiteral("works")] = photograph(works);
        }
        takeSetup();
        takeKoushin();
        takeInquiryViewer();
        return true;
    }

    const QHash<QString, QImage>& shots() const { return shots_; }

private:
    static QString withSlash(const QString& folder) {
        return folder.endsWith(u'/') ? folder : folder + u'/';
    }

    void takeLedger(TMainForm& main) {
        TSub_UserSelForm list(main.context(), &main);
        shots_[QStringLiteral("customers")] = photograph(list);
        // With no customers only the list is photographed, and the "customer" and "history"
        // pictures are left out.
        const QStringList customers = main.context().store->customerLines();
        if (customers.isEmpty())
            return;
        // The first customer line is used for both the editor and the history window.
        const UserRow customer = UserRow::fromLine(customers.first());
        {
            TSub_UserHedform editor(main.context(), customer, &list);
            shots_[QStringLiteral("customer")] = photograph(editor);
        }
        TSub_UserLogForm history(main.context(), customer, &list);
        shots_[QStringLiteral("history")] = photograph(history);
    }

    void takeSetup() {
        // The setup form gets the silent dialogs, the fixed clock and two callbacks that answer
        // false and 0, plus the sample folder and a fixed install folder.
        setup::TMainForm form({dialogs_, clock_, [](const QString&) { return false; },
                               [](const QString&, const QString&) { return 0; }},
                              folder_, QStringLiteral("/home/user/Kivorasys"));
        shots_[QStringLiteral("setup")] = photograph(form);
    }

    void takeKoushin() {
        // A Setup.ini with CR LF lines, naming the sample folder as PATH, is written before the
        // update form is built on that record.
        const QString record = folder_ + QStringLiteral("Setup.ini");
        QFile ini(record);
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[SETUP]\r\nPATH=%1\r\n").arg(folder_).toUtf8());
        ini.close();
        koushin::TMainForm form(dialogs_, folder_, record);
        // The progress label gets a fixed installing message for the picture; when the label is
        // absent the picture is taken without it.
        if (auto* progress = form.findChild<QLabel*>(QStringLiteral("Lbl_Msg")))
            progress->setText(QStringLiteral("Kivoraをインストールしています。"));
        shots_[QStringLiteral("koushin")] = photograph(form);
    }

    // Runs events in slices of at most 20 ms until the condition holds or ms milliseconds pass. It
    // returns the condition's last value, so a caller may carry on after a timeout.
    template <typename Condition> static bool waitFor(Condition condition, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    // The inquiry viewer with a model-number fragment typed and the first customer's card.
    void takeInquiryViewer() {
        mirumo::MirumoWindow window(
            {state_.DataFolder, folder_ + QStringLiteral("cache/index.sqlite"), clock_.today(), {}},
            launcher_);
        window.resize(1280, 680);
        window.show();
        // The waits follow the window's own order. First, up to 20 s for a status text with
        // indexing finished. Then up to 5 s for current results after "XFT" is typed. Then up to 5
        // s for a card after row 0 is selected. Timeouts are not checked, and the picture is taken
        // anyway.
        waitFor([&] { return !window.statusText().isEmpty() && !window.indexing(); }, 20000);
        auto* find = window.findChild<QLineEdit*>(QStringLiteral("Edt_Find"));
        auto* grid = window.findChild<QTableView*>(QStringLiteral("Grid_Result"));
        find->setText(QStringLiteral("XFT"));
        waitFor([&] { return window.resultsCurrent() && grid->model()->rowCount() > 0; }, 5000);
        bool cardShown = false;
        // The connection is made before the row is selected, so a cardShown sent at once is not
        // missed.
        QObject::connect(&window, &mirumo::MirumoWindow::cardShown, [&] { cardShown = true; });
        grid->setFocus();
        grid->selectRow(0);
        waitFor([&] { return cardShown; }, 5000);
        shots_[QStringLiteral("mirumo")] = photograph(window);
    }

    QString folder_;
    SilentDialogs dialogs_;
    FixedClock clock_;
    NoLauncher launcher_;
    MainState state_;
    QHash<QString, QImage> shots_;
};

// Builds the centred title, a numbered list of chapter titles as the contents, and then each
// chapter on a new page, numbered from 1.
QString chapterHtml() {
    QString html = QStringLiteral("<h1 align=\"center\">") + manual::manualTitle() +
                   QStringLiteral("</h1><p align=\"center\">目次</p><ol>");
    const QList<manual::Chapter> all = manual::chapters();
    for (const manual::Chapter& chapter : all)
        html += QStringLiteral("<li>") + chapter.title + QStringLiteral("</li>");
    html += QStringLiteral("</ol>");
    int number = 0;
    for (const manual::Chapter& chapter : all) {
        html += QStringLiteral("<h2 style=\"page-break-before: always\">%1. %2</h2>")
                    .arg(++number)
                    .arg(chapter.title);
        html += chapter.body;
    }
    return html;
}

bool renderPdf(const QString& path, const QHash<QString, QImage>& shots) {
    QPdfWriter writer(path);
    writer.setTitle(manual::manualTitle());
    writer.setCreator(QStringLiteral("Kivora"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // On A4 with 18 mm margins the text column is 174 mm, about 493 points wide, which the
    // 460-point picture limit fits inside.
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(300);

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("IPAPGothic"), 10));
    document.setDefaultStyleSheet(
        QStringLiteral("h1 { font-size: 20pt; } h2 { font-size: 16pt; color: #1f4e79; } "
                       "li { margin-bottom: 4px; } p { line-height: 140%; }"));
    // Pictures at most as wide as the text column of the page (document units are points).
    constexpr int maxWidth = 460;
    for (auto it = shots.cbegin(); it != shots.cend(); ++it) {
        QImage image = it.value();
        // Only wider pictures are scaled; for example, the 1280-pixel inquiry viewer becomes 460
        // wide with its height kept in proportion. Narrower pictures stay as taken.
        if (image.width() > maxWidth)
            image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("shot:") + it.key()),
                             image);
    }
    // The pictures are registered before the HTML is set and laid out.
    document.setHtml(chapterHtml());
    document.print(&writer);
    // Success means only that a non-empty file exists at the path.
    return QFileInfo(path).size() > 0;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller chose a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kivora-manual <output.pdf> [--shots <folder>]\n");
        return 2;
    }
    // Font substitutions and the application font are set before any window is built, so every
    // picture uses them.
    installFontSubstitutions();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    // The temporary folder, and the sample data in it, are deleted when main returns.
    QTemporaryDir work;
    WindowPictures pictures(work.path());
    if (!pictures.take()) {
        std::fprintf(stderr, "the windows could not be opened on sample data\n");
        return 1;
    }
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    // shotsAt must be above 0 and must have a folder after it; otherwise no PNG files are saved.
    if (shotsAt > 0 && shotsAt + 1 < args.size()) {
        QDir().mkpath(args[shotsAt + 1]);
        for (auto it = pictures.shots().cbegin(); it != pictures.shots().cend(); ++it)
            it.value().save(QDir(args[shotsAt + 1]).filePath(it.key() + QStringLiteral(".png")));
    }
    // Exit codes are 2 for missing arguments, 1 when windows or the PDF fail, and 0 for a written
    // PDF.
    return renderPdf(args[1], pictures.shots()) ? 0 : 1;
}
