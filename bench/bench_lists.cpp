// The two list windows, timed. Prints one line each:
//   (g) "Protokollarkiv…" on a journal of 100 000 rows in both layouts: the window shown; the
//       list filled (read on the window's loader thread, sorted, first rows drawn); narrowing the
//       list per typed character; in ms and as ratios to reading the journal file once;
//   (h) "Alla mätvärden" reading 8 measurements through the real window with real pauses against
//       the simulated instrument, as a ratio of wall time to the pauses the instrument needs.
// Nothing is asserted: the figures are for reading.
//   bench_lists [rounds]

#include "ArchiveDialog.h"
#include "ArchiveSettings.h"
#include "Commands.h"
#include "Dialogs.h"
#include "FileOpener.h"
#include "Form1.h"
#include "MeasurementListDialog.h"
#include "Median.h"
#include "Module1.h"
#include "Platform.h"
#include "ProtocolPrinter.h"
#include "SampleRecords.h"
#include "SimInstrument.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int JournalRows = 100'000;

class NoPrinter final : public print::ProtocolPrinter {
public:
    print::PrintOutcome Print(const QList<print::PageLine>& /*page*/) override {
        return print::PrintOutcome::Printed;
    }
};

class NoDialogs final : public Dialogs {
public:
    bool ConfirmErase(QWidget* /*parent*/) override { return false; }
    void ShowPrintProblem(QWidget* /*parent*/, const QString& /*text*/) override {}
    void ShowPrintNote(QWidget* /*parent*/, const QString& /*text*/) override {}
};

class NoOpener final : public FileOpener {
public:
    void Open(const QString& /*path*/) override {}
    void ShowInFolder(const QString& /*path*/) override {}
};

// Years of protocols: the first half in the first layout, the rest in the later one.
QByteArray LargeJournal() {
    QByteArray journal =
        "\xEF\xBB\xBFUtskriven;Tidpunkt för mätning;Fastighetsbeteckning;Diameter;Sida A;Sida B;"
        "Skorstenslängd;Skorstensarea;Läckflöde;Flödesgräns;Anmärkning;PDF-fil\r\n";
    const char* const streets[] = {"Storgatan", "Kyrkvägen", "Byn", "Kv. Eken", "Åsgränd"};
    for (int i = 0; i < JournalRows; ++i) {
        if (i == JournalRows / 2) {
            journal += "\xEF\xBB\xBFUtskriven;Tidpunkt för mätning;Meddelande;Fastighetsbeteckning;"
                       "Diameter (mm);Sida A (mm);Sida B (mm);Skorstenslängd (m);"
                       "Skorstensarea (m2);Läckflöde (l/s);Flödesgräns (l/s);Anmärkning;Utskrift;"
                       "PDF-fil\r\n";
        }
        // About forty protocols a working day for ten years, oldest first, as the journal grows.
        const QDateTime at = QDateTime(QDate(2016, 1, 4), QTime(8, 0)).addSecs(qint64{i} * 3100);
        const QString printed = at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString place =
            QStringLiteral("%1 %2").arg(QString::fromUtf8(streets[i % 5])).arg(i % 997);
        const QString pdf = printed.left(10) + QLatin1Char(' ') + printed.mid(11).remove(':') +
                            QLatin1Char(' ') + place + QStringLiteral(".pdf");
        const QString row =
            i < JournalRows / 2
                ? QStringLiteral("%1;2010-03-07  09:45;%2;200 mm;;;2,5 m;12,34 m2;2,5 l/s;0,50 "
                                 "l/s;Sotlucka tät;%3\r\n")
                      .arg(printed, place, pdf)
                : QStringLiteral("%1;2010-03-07 09:45;;%2;200;;;2,5;12,34;2,5;0,50;Sotlucka "
                                 "tät;Skrivare;%3\r\n")
                      .arg(printed, place, pdf);
        journal += row.toUtf8();
    }
    return journal;
}

double MsSince(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void ArchiveList(int rounds) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("lackprov"),
                    QStringLiteral("lackprov"));
    archive::ArchiveSettings settings(store);
    settings.SetFolder(dir.filePath(QStringLiteral("Läckageprovning")));
    QDir().mkpath(settings.Folder());
    const QString journalPath = settings.Folder() + QStringLiteral("/protokoll.csv");
    {
        QFile file(journalPath);
        file.open(QIODevice::WriteOnly);
        file.write(LargeJournal());
    }
    NoOpener opener;
    const QString typed = QStringLiteral("storgatan 12");
    std::vector<double> readMs;
    std::vector<double> shownMs;
    std::vector<double> openMs;
    std::vector<double> keyMs;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        {
            QFile file(journalPath);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty()) {
                std::fprintf(stderr, "journal not written\n");
                return;
            }
        }
        readMs.push_back(MsSince(start));

        start = std::chrono::steady_clock::now();
        ArchiveDialog dialog(settings, opener);
        dialog.show();
        QApplication::processEvents();
        shownMs.push_back(MsSince(start));
        QEventLoop loading;
        QObject::connect(&dialog, &ArchiveDialog::JournalLoaded, &loading, &QEventLoop::quit);
        if (!dialog.Loaded()) {
            loading.exec();
        }
        QApplication::processEvents();
        openMs.push_back(MsSince(start));

        auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("txtSok"));
        for (const QChar c : typed) {
            start = std::chrono::steady_clock::now();
            search->insert(QString(c));
            QApplication::processEvents();
            keyMs.push_back(MsSince(start));
        }
    }
    const double read = Median(readMs);
    const double open = Median(openMs);
    const double worstKey = *std::max_element(keyMs.begin(), keyMs.end());
    std::printf("(g) Protokollarkiv, journal of %d rows: reading the file once %.1f ms; the window "
                "shown %.1f ms, the list filled %.1f ms (%.1fx the read); per typed character "
                "median %.1f ms, worst %.1f ms (%.2fx the read)\n",
                JournalRows, read, Median(shownMs), open, open / read, Median(keyMs), worstKey,
                worstKey / read);
}

void AllMeasurements(int rounds) {
    constexpr int Stored = 8;
    const int pausesMs =
        Stored * (protocol::PauseAfterBrowseSelectionMs + Module1::ReadReplyPauseMs);
    std::vector<double> wallMs;
    for (int round = 0; round < rounds; ++round) {
        SimInstrument instrument;
        SystemPlatform platform;
        std::vector<std::string> records = sample::Records(platform.Now());
        records.resize(Stored, records.front());
        instrument.SetRecords(records);
        Module1 link(instrument, platform);
        NoPrinter printer;
        NoDialogs dialogs;
        Form1 window(link, platform, printer, dialogs);
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("cmdAnslut"))->click();
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        window.findChild<QAction*>(QStringLiteral("actAllaMatvarden"))->trigger();
        QPointer<MeasurementListDialog> list = window.findChild<MeasurementListDialog*>();
        QEventLoop reading;
        QObject::connect(list, &MeasurementListDialog::ReadingEnded, &reading, &QEventLoop::quit);
        reading.exec();
        wallMs.push_back(MsSince(start));
        if (!list || list->Survey().ReadSoFar() != Stored) {
            std::fprintf(stderr, "the list did not read all measurements\n");
            return;
        }
        list->reject();
    }
    const double wall = Median(wallMs);
    std::printf("(h) Alla mätvärden, %d measurements (real pauses, simulated instrument, median of "
                "%d): %.0f ms for %d ms of pauses, ratio %.4f\n",
                Stored, rounds, wall, pausesMs, wall / pausesMs);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ArchiveList(rounds);
    AllMeasurements(rounds);
    return 0;
}
