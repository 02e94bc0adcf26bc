// The cost of keeping one protocol (its PDF, its row kept aside, the PDF and the row written and
// synced) with this PC's journal holding 0, 10 000 and 100 000 rows already, the last with and
// without a byte order mark (as a spreadsheet may save it): the rows are only ever added at the
// end, so the cost must not grow with the journal. Four archive folders, kept into in turn so that
// all medians see the same machine. Prints one line.
//   bench_keep [rounds]

#include "Journal.h"
#include "JournalRow.h"
#include "Median.h"
#include "ProtocolArchive.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QDateTime PrintedAt(QDate(2026, 12, 13), QTime(9, 42));

print::ProtocolFields Fields(int n) {
    return {QStringLiteral("Storgatan %1, Sundsvall").arg(n),
            QStringLiteral("2026-12-12  14:05"),
            QStringLiteral("200 mm"),
            {},
            {},
            QStringLiteral("8,5 m"),
            QStringLiteral("0,03 m2"),
            QStringLiteral("1,2 l/s"),
            QStringLiteral("2,00 l/s"),
            QStringLiteral("Tät.")};
}

const QString Pc = QStringLiteral("BENCH");

// This PC's journal with that many rows, as years of printing leave it.
bool WriteJournal(const QString& folder, int rows, bool byteOrderMark) {
    if (rows == 0) {
        return true;
    }
    QByteArray bytes = (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
                       archive::JournalLine(archive::JournalHeader());
    for (int i = 0; i < rows; ++i) {
        bytes += archive::JournalLine(
            archive::JournalCells(
                Fields(i), PrintedAt.addDays(-i / 10), QStringLiteral("utskrivet på Kontoret"),
                QStringLiteral("2026-12-13 0942 Storgatan %1, Sundsvall.pdf").arg(i))
            << QStringLiteral("20261213094200000-%1").arg(i, 12, 10, QLatin1Char('0')));
    }
    QFile journal(folder + QLatin1Char('/') + archive::JournalFileNameFor(Pc));
    return journal.open(QIODevice::WriteOnly) && journal.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    const int sizes[] = {0, 10000, 100000, 100000};
    const bool marks[] = {true, true, true, false};

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lackprov-bench-keep-XXXXXX"));
    QSettings settings(dir.filePath(QStringLiteral("lackprov.conf")), QSettings::IniFormat);
    std::vector<std::unique_ptr<archive::ProtocolArchive>> archives;
    std::vector<QString> folders;
    for (const int rows : sizes) {
        const std::size_t i = folders.size();
        folders.push_back(dir.filePath(QStringLiteral("arkiv-%1-%2").arg(rows).arg(i)));
        QDir().mkpath(folders.back());
        if (!WriteJournal(folders.back(), rows, marks[i])) {
            std::printf("(f) keep one copy: not measured, the journal could not be written\n");
            return 1;
        }
        archives.push_back(std::make_unique<archive::ProtocolArchive>(
            settings, dir.filePath(QStringLiteral("pending-%1").arg(i)),
            archive::ProtocolArchive::FinishAtExitMs, Pc));
    }

    std::vector<std::vector<double>> ms(std::size(sizes));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            archives[i]->Settings().SetFolder(folders[i]);
            const print::ProtocolFields fields = Fields(round);
            const archive::PrintedProtocol protocol{
                print::ComposeProtocolPage(fields, PrintedAt.date()), fields,
                PrintedAt.addSecs(60 * round), print::DefaultPageGeometry(),
                QStringLiteral("utskrivet på Kontoret")};
            const auto start = std::chrono::steady_clock::now();
            const archive::KeepResult kept = archives[i]->Keep(protocol);
            const auto end = std::chrono::steady_clock::now();
            if (kept.pdfPath.isEmpty() || !kept.journalError.isEmpty() ||
                kept.journalPath !=
                    folders[i] + QLatin1Char('/') + archive::JournalFileNameFor(Pc)) {
                std::printf("(f) keep one copy: not kept (%s%s)\n", qPrintable(kept.pdfError),
                            qPrintable(kept.journalError));
                return 1;
            }
            ms[i].push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    const double empty = Median(ms[0]);
    std::printf("(f) keep one copy (PDF drawn, kept aside, PDF and row written and synced) with "
                "this PC's journal of 0 / 10 000 / 100 000 rows / 100 000 rows without a byte "
                "order mark, median of %d each, in turn: %.1f / %.1f / %.1f / %.1f ms; ratio "
                "10 000 : 0 %.2f, 100 000 : 0 %.2f, without the mark %.2f (target <= 1.2)\n",
                rounds, empty, Median(ms[1]), Median(ms[2]), Median(ms[3]), Median(ms[1]) / empty,
                Median(ms[2]) / empty, Median(ms[3]) / empty);
    return 0;
}
