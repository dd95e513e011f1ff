// kivora-sampledata: writes a realistic, repeatable data folder for trying out and
// measuring the program.
#include "SampleData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

using kivora::sample::SampleDataOptions;

// The folder and options are meaningful only while error is empty. parseArguments returns at the
// first problem and leaves the options after it at their defaults.
struct ParsedArguments {
    QString folder;
    SampleDataOptions options;
    QString error;
};

// When the option is absent, this returns true and leaves value untouched, so the struct default
// stands. A value that is not a whole number, overflows int, or is negative fails: "--parts 12abc"
// and "--parts -3" both set error and return false, while "--parts 0" is accepted.
bool readCount(const QCommandLineParser& parser, const QString& name, int& value, QString& error) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < 0) {
        error = QStringLiteral("--%1 needs a whole number of at least 0").arg(name);
        return false;
    }
    value = number;
    return true;
}

// process() handles --help itself and ends the program on unknown options, so the checks below
// only see known options.
ParsedArguments parseArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes sample data into <folder>/Data and the region keys into "
                       "<folder>/Size.ini. The same options give the same bytes; without "
                       "--today the schedule is placed around the current date."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Program folder to create (its Data folder must "
                                                "not hold files yet)."));
    // Used only to show the default counts in the help text.
    const SampleDataOptions defaults;
    const auto countOption = [](const QString& name, const QString& what, int fallback) {
        return QCommandLineOption(name, QStringLiteral("%1 (default %2).").arg(what).arg(fallback),
                                  QStringLiteral("N"));
    };
    parser.addOptions({
        countOption(QStringLiteral("customers"), QStringLiteral("Customers"), defaults.customers),
        countOption(QStringLiteral("entries"), QStringLiteral("History entries"), defaults.entries),
        countOption(QStringLiteral("schedule"), QStringLiteral("Schedule lines"),
                    defaults.schedule),
        countOption(QStringLiteral("works"), QStringLiteral("Works"), defaults.works),
        countOption(QStringLiteral("parts"), QStringLiteral("Parts"), defaults.parts),
        QCommandLineOption(QStringLiteral("today"),
                           QStringLiteral("Day the schedule dates are placed around."),
                           QStringLiteral("yyyy-mm-dd")),
        QCommandLineOption(QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."),
                           QStringLiteral("S")),
    });
    parser.process(app);

    ParsedArguments parsed;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        parsed.error = QStringLiteral("give exactly one folder (see --help)");
        return parsed;
    }
    parsed.folder = positional.first();
    SampleDataOptions& o = parsed.options;
    // Set before the overrides, so a run without --today places the schedule around the day it
    // runs. Unlike with the fixed default date in SampleDataOptions, its output then changes from
    // day to day.
    o.today = QDate::currentDate();
    // The short-circuit stops at the first bad count, so error holds exactly one message.
    if (!readCount(parser, QStringLiteral("customers"), o.customers, parsed.error) ||
        !readCount(parser, QStringLiteral("entries"), o.entries, parsed.error) ||
        !readCount(parser, QStringLiteral("schedule"), o.schedule, parsed.error) ||
        !readCount(parser, QStringLiteral("works"), o.works, parsed.error) ||
        !readCount(parser, QStringLiteral("parts"), o.parts, parsed.error))
        return parsed;
    if (parser.isSet(QStringLiteral("today"))) {
        // Qt::ISODate expects yyyy-mm-dd. A well-formed but impossible date such as 2024-02-30
        // gives an invalid QDate and is refused.
        o.today = QDate::fromString(parser.value(QStringLiteral("today")), Qt::ISODate);
        if (!o.today.isValid()) {
            parsed.error = QStringLiteral("--today needs a date yyyy-mm-dd");
            return parsed;
        }
    }
    // On a bad seed the error is set, so main stops before writing any data.
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        o.seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            parsed.error = QStringLiteral("--seed needs a whole number");
    }
    return parsed;
}

// The text goes out in the local 8-bit encoding, with a newline added.
void printLine(FILE* stream, const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stream);
}

} // namespace

// Exit code 2 marks bad arguments, 1 a failed write and 0 success. Both failures print one
// prefixed line on stderr.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivora-sampledata"));
    const ParsedArguments parsed = parseArguments(app);
    if (!parsed.error.isEmpty()) {
        printLine(stderr, QStringLiteral("kivora-sampledata: ") + parsed.error);
        return 2;
    }
    const auto summary = kivora::sample::writeSampleData(parsed.folder, parsed.options);
    if (!summary.ok()) {
        printLine(stderr, QStringLiteral("kivora-sampledata: ") + summary.error);
        return 1;
    }
    // Reports the absolute folder with native separators and the date actually used, which without
    // --today is the current date.
    printLine(stdout,
              QStringLiteral("%1: %2 customers (%3 with history), %4 history entries, %5 schedule "
                             "lines around %6, %7 works, %8 parts, %9 postal codes")
                  .arg(QDir::toNativeSeparators(QDir(parsed.folder).absolutePath()))
                  .arg(summary.customers)
                  .arg(summary.customersWithHistory)
                  .arg(summary.entries)
                  .arg(summary.scheduleLines)
                  .arg(parsed.options.today.toString(Qt::ISODate))
                  .arg(summary.works)
                  .arg(summary.parts)
                  .arg(summary.postalCodes));
    // The seed is printed so the same run can be repeated with the same options.
    printLine(stdout, QStringLiteral("%1 memo files, %2 attachment lists, seed %3")
                          .arg(summary.memoFiles)
                          .arg(summary.attachmentLists)
                          .arg(parsed.options.seed));
    return 0;
}
