// Keeps protocols into an archive folder, one after the other, as the program does after each
// print: the child process of the crash tests (which kill it at random moments), of the test of two
// writers on one folder, of the simulated sync client and of the failing disk.
//   archive_keeper <archive folder> <store of waiting rows> <count> <name> [options]
//     --pc=NAME         the PC's name, which names its journal (else this PC's)
//     --no-write-ahead  the PDF and the row are written without keeping them aside first
//     --background      each print handed over as the window does, without waiting for it
//     --tolerate        a protocol not kept at once waits and goes on; prints "waiting <n>" at
//                       the end when some still wait
// Prints "ready" once it is about to keep the first one, and "aside <i>" once protocol i is kept
// aside (--background).

#include "ArchiveRig.h"

#include <QGuiApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString pc = archive::ThisPcName();
    for (const QString& arg : args) {
        if (arg.startsWith(QStringLiteral("--pc="))) {
            pc = arg.mid(5);
        }
    }
    const bool background = args.contains(QStringLiteral("--background"));
    const bool tolerate = args.contains(QStringLiteral("--tolerate"));
    const bool writeAhead = !args.contains(QStringLiteral("--no-write-ahead"));
    args.removeIf([](const QString& arg) { return arg.startsWith(QStringLiteral("--")); });
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: archive_keeper <folder> <store> <count> <name> [options]\n");
        return 2;
    }
    const QString folder = args[1];
    const QString store = args[2];
    const int count = args[3].toInt();
    const QString name = args[4];

    QSettings settings(store + QStringLiteral(".ini"), QSettings::IniFormat);
    archive::ProtocolArchive archive(settings, store, archive::ProtocolArchive::FinishAtExitMs, pc);
    archive.Settings().SetFolder(folder);
    archive.SetWriteAheadForTest(writeAhead);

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
        const archive::PrintedProtocol protocol{
            print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
            print::DefaultPageGeometry(), QStringLiteral("utskrivet")};
        if (background) {
            archive.KeepInBackground(protocol, [](const archive::KeepResult&) {});
            if (!archive.WaitUntilAside(30000)) {
                std::fprintf(stderr, "not aside within 30 s\n");
                return 1;
            }
            std::printf("aside %d\n", i);
            std::fflush(stdout);
            continue;
        }
        const archive::KeepResult kept = archive.Keep(protocol);
        if (!tolerate && (kept.pdfPath.isEmpty() || !kept.journalError.isEmpty())) {
            std::fprintf(stderr, "not kept: %s %s\n", qPrintable(kept.pdfError),
                         qPrintable(kept.journalError));
            return 1;
        }
    }
    if (tolerate) {
        archive.FlushPending();
        int waiting = 0;
        for (const archive::WaitingFolder& folderWaiting : archive.Waiting()) {
            waiting += folderWaiting.count;
        }
        if (waiting > 0) {
            std::printf("waiting %d\n", waiting);
        }
    }
    return 0;
}
