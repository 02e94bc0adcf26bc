// Time to spool one protocol page: the program's own printer class prints an already composed page
// on the default printer, which is a PDF queue of a private CUPS scheduler. The
// first job, which loads the print plug-in and the fonts, is shown apart from the median of the
// rest. Prints one line.
//   bench_spool [jobs]

#include "Median.h"
#include "PrivateCups.h"
#include "ProtocolPage.h"
#include "ProtocolPrinter.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {} // namespace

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
    return 0;
}
