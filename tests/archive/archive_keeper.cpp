// Keeps protocols into an archive folder, one after the other, as the program does after each
// print: the child process of the crash test (which kills it at random moments) and of the test
// of two writers on one folder.
//   archive_keeper <archive folder> <store of waiting rows> <count> <name> [--no-write-ahead]
// Prints "ready" once it is about to keep the first one.

#include "ArchiveRig.h"

#include <QGuiApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: archive_keeper <folder> <store> <count> <name> "
                             "[--no-write-ahead]\n");
        return 2;
    }
    const QString folder = args[1];
    const QString store = args[2];
    const int count = args[3].toInt();
    const QString name = args[4];

    QSettings settings(store + QStringLiteral(".ini"), QSettings::IniFormat);
    archive::ProtocolArchive archive(settings, store);
    archive.Settings().SetFolder(folder);
    archive.SetWriteAheadForTest(!args.contains(QStringLiteral("--no-write-ahead")));

    const QDateTime printedAt(QDate(2026, 12, 13), QTime(9, 42));
    // Fonts loaded first: the kills are to land in the keeping, not in the start.
    print::ProtocolPdf(print::ComposeProtocolPage({}, printedAt.date()),
                       print::DefaultPageGeometry());
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        // Now and then the same designation in the same minute, so that names collide.
        const QString designation =
            i % 4 == 0 ? QStringLiteral("Kv. Samma") : QStringLiteral("%1 %2").arg(name).arg(i);
        const print::ProtocolFields fields =
            RoundFlue(designation, QStringLiteral("%1 nr %2").arg(name).arg(i));
        const archive::KeepResult kept =
            archive.Keep({print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
                          print::DefaultPageGeometry(), QStringLiteral("utskrivet")});
        if (kept.pdfPath.isEmpty() || !kept.journalError.isEmpty()) {
            std::fprintf(stderr, "not kept: %s %s\n", qPrintable(kept.pdfError),
                         qPrintable(kept.journalError));
            return 1;
        }
    }
    return 0;
}
