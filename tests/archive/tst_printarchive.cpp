// Skriv ut with the archive, from the real window against the simulated instrument: the row holds
// what the window shows, a fault costs one message and no paper, a PC without a printer still gets
// its PDF, and the Protokollarkiv dialog governs the next print and the next start.

#include "ArchiveDialog.h"
#include "ArchiveRig.h"
#include "Journal.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QTest>

namespace {

// 2010-03-07 09:45, round flue 200 mm, 2.5 m, 12.34 m2, 2.5 l/s, limit 0.50 l/s
const std::string Round = "1003070945C800001904D200190032";

struct ArchivingWindow {
    ArchivingWindow() {
        f.instrument.SetRecords({Round});
        Open();
    }
    void Open() {
        f.form =
            std::make_unique<Form1>(f.link, f.platform, f.printer, f.dialogs, rig.archive.get());
        f.form->KeepWaitingCopies(); // as the program does at its start
        f.form->show();
        f.Click("cmdAnslut");
        Settle();
    }
    void Restart() {
        f.form.reset();
        rig.Restart();
        Open();
    }
    // Skriv ut, and the copy's message once the archive has kept it.
    void Print() {
        f.Click("cmdSkrivUt");
        Settle();
    }
    void Settle() {
        QVERIFY(rig.archive->WaitUntilIdle(30000));
        QCoreApplication::sendPostedEvents();
    }
    void Type(const char* name, const QString& text) {
        f.Control<QPlainTextEdit>(name)->setPlainText(text);
    }
    ArchiveDialog* OpenDialog() {
        f.form->findChild<QAction*>(QStringLiteral("actProtokollarkiv"))->trigger();
        return f.form->findChild<ArchiveDialog*>();
    }
    QList<QStringList> Rows() const { return ReadCsv(Contents(rig.Journal())).mid(1); }

    ArchiveRig rig;
    WindowFixture f;
};

// Whether the window gets painted when asked to, now.
bool Paints(QWidget* window) {
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);
    window->update();
    QCoreApplication::processEvents();
    window->removeEventFilter(&counter);
    return counter.paints > 0;
}

// Saves the settings (a new folder is tried first, away from the window) and closes the window.
void SaveAndClose(ArchiveDialog* dialog) {
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("lblInstallningStatus"));
    dialog->findChild<QPushButton*>(QStringLiteral("cmdSparaInstallningar"))->click();
    QTRY_VERIFY(status->text().startsWith(QStringLiteral("Sparat")));
    dialog->reject();
}

} // namespace

class TestPrintArchive : public QObject {
    Q_OBJECT
private slots:
    void rowHoldsWhatTheWindowShows_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("values");
        // The same numbers whatever the PC's language: a decimal comma.
        const QStringList values{"200", "", "", "2,5", "12,34", "2,5", "0,50"};
        QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << values;
        QTest::newRow("C") << QLocale::c() << values;
    }

    void rowHoldsWhatTheWindowShows() {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, values);
        QLocale::setDefault(locale);
        ArchivingWindow w;
        w.Type("txtFastighet", QStringLiteral("Kv. \"Eken\"; 4\nByggnad B"));
        w.Type("txtAnm", QStringLiteral("Tät;\ngodkänd"));
        w.Print();
        w.Print();
        QLocale::setDefault(QLocale::c());

        QCOMPARE(w.f.printer.pages.size(), 2);
        const QString name = QStringLiteral("2010-03-07 0945 Kv. -Eken-; 4, KONTORET");
        QCOMPARE(FilesBelow(w.rig.Folder()),
                 (QStringList{"2010/" + name + " (2).pdf", "2010/" + name + ".pdf",
                              "protokoll KONTORET.csv"}));
        const QStringList row =
            QStringList{"2010-03-07 09:45", "2010-03-07 09:45", "", "Kv. \"Eken\"; 4 Byggnad B"} +
            values + QStringList{"Tät; godkänd", "utskrivet", name + ".pdf"};
        QCOMPARE(w.Rows().value(0).mid(0, archive::KeyColumn), row);
        QCOMPARE(w.Rows().value(1).value(archive::PdfColumn), name + " (2).pdf");
        // Once, and only after the first copy: where the copies go and how to turn them off.
        QCOMPARE(w.f.dialogs.printProblems, QStringList());
        QCOMPARE(w.f.dialogs.printNotes.size(), 1);
        QVERIFY(w.f.dialogs.printNotes[0].contains(
            QDir::toNativeSeparators(w.rig.Folder() + "/2010/" + name + ".pdf")));
        QVERIFY(w.f.dialogs.printNotes[0].contains(QStringLiteral("Protokollarkiv…")));
        QVERIFY(!w.f.dialogs.busyWhenAsked);
    }

    void faultCostsOneMessageAndNoPaper() {
        ArchivingWindow w;
        w.Print();
        // The folder is gone, and a file stands where it would be made again.
        QVERIFY(QDir().rename(w.rig.Folder(), w.rig.Folder() + QStringLiteral(".kept")));
        QFile blocker(w.rig.Folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w.f.dialogs.printNotes.clear();

        w.Print();
        QCOMPARE(w.f.printer.pages.size(), 2);
        QCOMPARE(w.f.dialogs.printNotes, QStringList());
        QCOMPARE(w.f.dialogs.printProblems.size(), 1);
        const QString message = w.f.dialogs.printProblems[0];
        QVERIFY2(message.startsWith(QStringLiteral("PDF-kopian och raden för protokollet kunde "
                                                   "inte sparas i ") +
                                    QDir::toNativeSeparators(w.rig.Folder())),
                 qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(w.rig.PendingStore())),
                 qPrintable(message));

        QVERIFY(QFile::remove(w.rig.Folder()));
        QVERIFY(QDir().rename(w.rig.Folder() + QStringLiteral(".kept"), w.rig.Folder()));
        w.Print();
        QCOMPARE(w.f.dialogs.printProblems.size(), 1);
        QCOMPARE(w.Rows().size(), 3);
        // The protocol that waited is kept whole, its PDF too, in its turn.
        QCOMPARE(w.Rows()[1].value(archive::PdfColumn),
                 QStringLiteral("2010-03-07 0945 Fastighetsbeteckning, KONTORET (2).pdf"));
        QCOMPARE(w.rig.Waiting(), QStringList());
    }

    void withoutDefaultPrinterThePdfIsNamed() {
        ArchivingWindow w;
        w.f.printer.outcome = print::PrintOutcome::NoDefaultPrinter;
        w.Print();
        const QString pdf = w.rig.Folder() + QStringLiteral("/2010/2010-03-07 0945 "
                                                            "Fastighetsbeteckning, KONTORET.pdf");
        QVERIFY(Contents(pdf).startsWith("%PDF-"));
        QCOMPARE(w.f.dialogs.printProblems.size(), 1);
        const QString message = w.f.dialogs.printProblems[0];
        QVERIFY2(message.startsWith(
                     QStringLiteral(
                         "Ingen standardskrivare är vald. Protokollet skrevs inte ut. En PDF-kopia "
                         "sparades i ") +
                     QDir::toNativeSeparators(pdf)),
                 qPrintable(message));
        QCOMPARE(w.f.dialogs.printNotes, QStringList());
        QCOMPARE(w.Rows().value(0).value(12), QStringLiteral("ingen skrivare"));
    }

    void journalInAnotherEncodingIsNamedWithTheNewOne() {
        ArchivingWindow w;
        QDir().mkpath(w.rig.Folder());
        QFile journal(w.rig.Journal());
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("Utskriven;Fastighetsbeteckning\r\n2026-12-01 10:00;G\xE4"
                      "ddan\r\n");
        journal.close();
        w.Print();
        QCOMPARE(w.f.dialogs.printProblems.size(), 1);
        const QString message = w.f.dialogs.printProblems[0];
        QVERIFY2(message.contains(QDir::toNativeSeparators(w.rig.Journal())), qPrintable(message));
        QVERIFY2(message.contains(
                     QDir::toNativeSeparators(w.rig.Folder() + "/protokoll KONTORET (2).csv")),
                 qPrintable(message));
        QVERIFY(!Contents(w.rig.Journal()).contains("Fastighetsbeteckning.pdf"));
    }

    // Another window of the program holds this PC's journal: the click and the start return at
    // once and the window paints; the copy waits its turn. Were
    // the window's thread the one that waited, the copy would be done (with an error) by the time
    // the click returned.
    void windowNeverWaitsForTheFolder() {
        ArchivingWindow w;
        w.Print();
        QLockFile held(archive::JournalLock::PathFor(w.rig.PendingStore() + QStringLiteral("/lås"),
                                                     w.rig.Folder()));
        QVERIFY(held.tryLock(0));

        w.f.Click("cmdSkrivUt");
        QCOMPARE(w.f.printer.pages.size(), 2); // the paper went
        QVERIFY(!w.rig.archive->WaitUntilIdle(0));
        QVERIFY(Paints(w.f.form.get()));
        QCOMPARE(w.f.dialogs.printProblems, QStringList());

        held.unlock();
        w.Settle();
        QCOMPARE(w.Rows().size(), 2);
        QCOMPARE(w.f.dialogs.printProblems, QStringList());

        // A protocol left waiting (the journal could not be opened), and the program started anew
        // while the journal is held: the start hands the waiting protocol over and opens at once.
        QVERIFY(QFile::rename(w.rig.Journal(), w.rig.Journal() + ".kept"));
        QVERIFY(QDir().mkdir(w.rig.Journal()));
        w.Print();
        QCOMPARE(w.rig.Waiting().size(), 1);
        QVERIFY(QDir().rmdir(w.rig.Journal()));
        QVERIFY(QFile::rename(w.rig.Journal() + ".kept", w.rig.Journal()));
        w.f.form.reset();
        w.rig.Restart();
        QVERIFY(held.tryLock(0));
        w.f.form = std::make_unique<Form1>(w.f.link, w.f.platform, w.f.printer, w.f.dialogs,
                                           w.rig.archive.get());
        w.f.form->KeepWaitingCopies();
        w.f.form->show();
        QVERIFY(!w.rig.archive->WaitUntilIdle(0));
        QVERIFY(Paints(w.f.form.get()));

        held.unlock();
        w.Settle();
        QCOMPARE(w.Rows().size(), 3);
        QCOMPARE(w.rig.Waiting(), QStringList());
    }

    void damagedWaitingRowIsNamedAtTheStart() {
        ArchivingWindow w;
        QDir().mkpath(w.rig.PendingStore());
        const QString damaged = w.rig.PendingStore() + QStringLiteral("/20261213094200000-x.json");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("inte json");
        file.close();
        w.Restart();
        QCOMPARE(w.f.dialogs.printProblems.size(), 1);
        QVERIFY2(w.f.dialogs.printProblems[0].contains(
                     QDir::toNativeSeparators(damaged + QStringLiteral(".beskadigad"))),
                 qPrintable(w.f.dialogs.printProblems[0]));
        QCOMPARE(Contents(damaged + QStringLiteral(".beskadigad")), QByteArray("inte json"));
    }

    void copyBeingKeptIsFinishedAtTheEnd() {
        ArchivingWindow w;
        w.Type("txtFastighet", QStringLiteral("Sist"));
        w.f.Click("cmdSkrivUt");
        w.f.form.reset();
        w.rig.archive.reset(); // as at the program's end
        QCOMPARE(w.Rows().size(), 1);
        QCOMPARE(w.Rows()[0].value(3), QStringLiteral("Sist"));
        QCOMPARE(w.rig.Waiting(), QStringList());
    }

    void dialogGovernsTheNextPrintAndTheNextStart() {
        ArchivingWindow w;
        QCOMPARE(w.f.form->contextMenuPolicy(), Qt::ActionsContextMenu);
        ArchiveDialog* dialog = w.OpenDialog();
        QVERIFY(dialog);
        auto* keep = dialog->findChild<QCheckBox*>(QStringLiteral("chkKeepCopies"));
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("txtArchiveFolder"));
        QVERIFY(keep->isChecked());
        QCOMPARE(folder->text(), QDir::toNativeSeparators(w.rig.Folder()));
        keep->setChecked(false);
        SaveAndClose(dialog);
        QTRY_VERIFY(!w.f.form->findChild<ArchiveDialog*>());

        w.Print();
        QCOMPARE(w.f.printer.pages.size(), 1);
        QVERIFY(!QFileInfo::exists(w.rig.Folder()));
        QCOMPARE(w.f.dialogs.printNotes, QStringList());

        const QString elsewhere = w.rig.dir.filePath(QStringLiteral("Annan mapp"));
        dialog = w.OpenDialog();
        dialog->findChild<QCheckBox*>(QStringLiteral("chkKeepCopies"))->setChecked(true);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtArchiveFolder"))
            ->setText(QDir::toNativeSeparators(elsewhere));
        SaveAndClose(dialog);
        w.Print();
        QCOMPARE(FilesBelow(elsewhere),
                 (QStringList{"2010/2010-03-07 0945 Fastighetsbeteckning, KONTORET.pdf",
                              "protokoll KONTORET.csv"}));

        w.Restart();
        dialog = w.OpenDialog();
        QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("chkKeepCopies"))->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("txtArchiveFolder"))->text(),
                 QDir::toNativeSeparators(elsewhere));
        dialog->findChild<QCheckBox*>(QStringLiteral("chkKeepCopies"))->setChecked(false);
        SaveAndClose(dialog);
        w.Restart();
        w.Print();
        QCOMPARE(FilesBelow(elsewhere).size(), 2);
    }
};

QTEST_MAIN(TestPrintArchive)
#include "tst_printarchive.moc"
