// Time to spool one protocol page: the program's own printer class prints an already composed page
// on the default printer, which is a PDF queue of a private CUPS scheduler. The
// first job, which loads the print plug-in and the fonts, is shown apart from the median of the
// rest. Then the same jobs each followed by the kept copy (PDF and journal row into a temporary
// archive folder), alternating with jobs without it, so both medians see the same machine.
// Prints two lines.
//   bench_spool [jobs]

#include "Median.h"
#include "PrivateCups.h"
#include "ProtocolArchive.h"
#include "ProtocolPage.h"
#include "ProtocolPrinter.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double MillisecondsOf(const std::function<bool()>& job) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = job();
    const auto end = std::chrono::steady_clock::now();
    return done ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    PrivateCups cups; // before the application: CUPS clients read the server address once
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int jobs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;

    if (!PrivateCups::Installed()) {
        std::printf("(d) spool one protocol page: not measured, CUPS is not installed\n");
        return 1;
    }
    for (const QString& error : {cups.Start(), cups.AddPdfQueue(QStringLiteral("bench")),
                                 cups.MakeDefault(QStringLiteral("bench"))}) {
        if (!error.isEmpty()) {
            std::printf("(d) spool one protocol page: not measured, %s\n", qPrintable(error));
            return 1;
        }
    }

    const print::ProtocolFields fields{
        QStringLiteral("Storgatan 1, Sundsvall"),
        QStringLiteral("2025-03-05 14:30"),
        QStringLiteral("200 mm"),
        QString(),
        QString(),
        QStringLiteral("8,5 m"),
        QStringLiteral("0,031 m²"),
        QStringLiteral("1,2 l/s"),
        QStringLiteral("2,0 l/s"),
        QStringLiteral("Tät."),
    };
    const QList<print::PageLine> page = print::ComposeProtocolPage(fields, QDate(2025, 3, 5));
    print::DefaultPrinter printer;

    std::vector<double> ms;
    for (int i = 0; i < jobs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const print::PrintOutcome outcome = printer.Print(page);
        const auto end = std::chrono::steady_clock::now();
        if (outcome != print::PrintOutcome::Printed) {
            std::printf("(d) spool one protocol page: job %d was not printed\n", i + 1);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const QString pending = cups.WaitUntilNoJobsPending(60000);
    const int spooled = static_cast<int>(cups.SpooledDocuments().size());
    const double first = ms.front();
    ms.erase(ms.begin());
    std::printf("(d) spool one protocol page to a private CUPS PDF queue: first job %.1f ms, then "
                "median %.1f ms (%d more jobs; %d documents spooled%s)\n",
                first, Median(ms), jobs - 1, spooled,
                pending.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + pending));

    // The archive in a folder of its own; the user's settings and documents stay untouched.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("lackprov.conf")), QSettings::IniFormat);
    archive::ProtocolArchive archive(settings, dir.filePath(QStringLiteral("pending")));
    archive.Settings().SetFolder(dir.filePath(QStringLiteral("Läckageprovning")));
    archive::PrintedProtocol protocol{
        page, fields, QDateTime(QDate(2025, 3, 5), QTime(14, 40)), {}, QStringLiteral("utskrivet")};
    std::vector<double> plain;
    std::vector<double> withCopy;
    std::vector<double> aside;
    std::vector<double> background;
    for (int i = 0; i < jobs; ++i) {
        plain.push_back(
            MillisecondsOf([&] { return printer.Print(page) == print::PrintOutcome::Printed; }));
        // What the click pays: the page and the protocol handed over; the rest is the archive's
        // threads', timed apart: until the protocol is aside on this PC (PDF drawn, synced), and
        // until it is in the folder and its result is back.
        bool kept = false;
        withCopy.push_back(MillisecondsOf([&] {
            if (printer.Print(page) != print::PrintOutcome::Printed) {
                return false;
            }
            protocol.geometry = printer.Geometry();
            archive.KeepInBackground(protocol, [&kept](const archive::KeepResult& result) {
                kept = !result.pdfPath.isEmpty() && result.journalError.isEmpty();
            });
            return true;
        }));
        const auto handedOver = std::chrono::steady_clock::now();
        const bool wentAside = archive.WaitUntilAside(60000);
        aside.push_back(wentAside ? std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - handedOver)
                                            .count() +
                                        withCopy.back()
                                  : -1);
        background.push_back(MillisecondsOf([&] {
            const bool idle = archive.WaitUntilIdle(60000);
            QCoreApplication::sendPostedEvents();
            return idle && kept;
        }));
        if (plain.back() < 0 || withCopy.back() < 0 || aside.back() < 0 || background.back() < 0) {
            std::printf("(e) spool with the kept copy: job %d failed\n", i + 1);
            return 1;
        }
    }
    cups.WaitUntilNoJobsPending(60000);
    const double plainMedian = Median(plain);
    const double copyMedian = Median(withCopy);
    std::printf("(e) spool one page with its kept copy (PDF + journal row), median of %d each, "
                "alternating: without %.1f ms, with %.1f ms, the copy adds %.1f ms to the click "
                "(target <= 10 ms); kept aside on this PC (PDF drawn, synced) %.1f ms after the "
                "click began (target <= 100 ms); then in the folder (synced) in %.1f ms more\n",
                jobs, plainMedian, copyMedian, copyMedian - plainMedian, Median(aside),
                Median(background));
    return 0;
}
