// "Alla mätvärden" from the real window against the simulated instrument on a virtual clock: the
// entry is offered after a Connect that found measurements, the list reads them while it stays
// responsive and shows its progress, Avbryt stops after the measurement being read, and choosing
// a row shows that measurement in the main window as browsing to it would, ready to print.

#include "MeasurementListDialog.h"
#include "WindowFixture.h"
#include "WindowMenu.h"

#include "MeasurementSurvey.h"
#include "NumberedRecords.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Forwards to the virtual platform; one chosen pause can be held until the test lets it go, as
// if the instrument took its time, so the test acts while a reading is under way.
class GatedPlatform final : public Platform {
public:
    explicit GatedPlatform(VirtualPlatform& inner) : inner_(inner) {}
    void Sleep(int ms) override {
        inner_.Sleep(ms);
        std::unique_lock<std::mutex> lock(mutex_);
        if (++pauses_ == holdAt_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
        }
    }
    LocalDateTime Now() override { return inner_.Now(); }
    std::int64_t SteadyMs() override { return inner_.SteadyMs(); }

    // Holds the nth pause from now on.
    void HoldPause(int nth) {
        std::lock_guard<std::mutex> lock(mutex_);
        pauses_ = 0;
        holdAt_ = nth;
    }
    bool Held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        holdAt_ = -1;
        changed_.notify_all();
    }

private:
    VirtualPlatform& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int pauses_ = 0;
    int holdAt_ = -1;
    bool held_ = false;
};

struct ListWindow {
    explicit ListWindow(int stored)
        : instrument(trace), platform(trace, StartTime()), gate(platform), link(instrument, gate),
          form(std::make_unique<Form1>(link, gate, printer, dialogs)) {
        instrument.KeepTime([this] { return platform.SteadyMs(); });
        instrument.SetRecords(NumberedRecords(stored));
        form->show();
    }
    QString Text(const char* name) const {
        return form->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    void Click(const char* name) const {
        form->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    QAction* Entry() const { return form->findChild<QAction*>(QStringLiteral("actAllaMatvarden")); }
    MeasurementListDialog* OpenList() const {
        Entry()->trigger();
        return form->findChild<MeasurementListDialog*>();
    }
    // Opens the list and waits until its reading stands in the nth pause from now on.
    MeasurementListDialog* OpenListHeldAtPause(int nth) {
        gate.HoldPause(nth);
        MeasurementListDialog* list = OpenList();
        for (int waited = 0; !gate.Held() && waited < 5000; waited += 10) {
            QTest::qWait(10);
        }
        return gate.Held() ? list : nullptr;
    }
    static QTableWidget* Table(MeasurementListDialog* list) {
        return list->findChild<QTableWidget*>(QStringLiteral("tblMatvarden"));
    }
    static QString Cell(MeasurementListDialog* list, int row, int column) {
        const QTableWidgetItem* item = Table(list)->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    Trace trace;
    SimInstrument instrument;
    VirtualPlatform platform;
    GatedPlatform gate;
    Module1 link;
    KeptPages printer;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
};

} // namespace

class TestMeasurementList : public QObject {
    Q_OBJECT
private slots:
    void offeredAfterAConnectThatFoundMeasurements();
    void listsEveryMeasurementAndShowsTheChosenOne();
    void measurementsAboveTenAreListedAsNotSelectable();
    void showsProgressAndStopsAfterTheMeasurementBeingRead();
    void closingWhileReadingWaitsForTheAnswer();
    void exitWhileReadingWaitsForTheAnswer();
    void stoppedAnywhereBrowsingGoesOnFromTheShownMeasurement_data();
    void stoppedAnywhereBrowsingGoesOnFromTheShownMeasurement();
};

void TestMeasurementList::offeredAfterAConnectThatFoundMeasurements() {
    ListWindow w(3);
    QVERIFY(!w.Entry()->isEnabled());
    QCOMPARE(w.Entry()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(w.form->actions().contains(w.Entry()));
    QCOMPARE(w.form->contextMenuPolicy(), Qt::ActionsContextMenu);
    w.OpenList();
    QVERIFY(w.form->findChild<MeasurementListDialog*>() == nullptr);

    w.Click("cmdAnslut");
    QVERIFY(w.Entry()->isEnabled());
    w.instrument.SetRecords({});
    w.Click("cmdAnslut");
    QVERIFY(!w.Entry()->isEnabled());
}

void TestMeasurementList::listsEveryMeasurementAndShowsTheChosenOne() {
    ListWindow w(8);
    w.Click("cmdAnslut");
    w.trace.Clear();
    const QString logBefore = w.form->findChild<QPlainTextEdit*>("txtTest")->toPlainText();

    QPointer<MeasurementListDialog> list = w.OpenList();
    QVERIFY(list);
    QVERIFY(list->isModal() || list->windowModality() != Qt::NonModal);
    QTRY_VERIFY(!list->Reading());

    QStringList expectedTrace;
    for (int nr = 1; nr <= 8; ++nr) {
        expectedTrace += ExpectedSelection(nr);
        QCOMPARE(ListWindow::Cell(list, nr - 1, MeasurementListDialog::Nr), QString::number(nr));
        QCOMPARE(ListWindow::Cell(list, nr - 1, MeasurementListDialog::MeasTime),
                 NumberedTimeStamp(nr));
    }
    QCOMPARE(TraceLines(w.trace), expectedTrace);
    QCOMPARE(ListWindow::Table(list)->rowCount(), 8);
    // The values show in their own columns, not under the span the row had before it was read.
    QCOMPARE(ListWindow::Table(list)->columnSpan(4, MeasurementListDialog::MeasTime), 1);
    QCOMPARE(ListWindow::Cell(list, 4, MeasurementListDialog::Size), QStringLiteral("Ø 50 mm"));
    QCOMPARE(ListWindow::Cell(list, 4, MeasurementListDialog::Flode), QStringLiteral("0.5 l/s"));
    QCOMPARE(list->findChild<QLabel*>("lblLaser")->text(), QStringLiteral("8 mätningar lästa"));
    // The readings are in the debug log; the main window still shows measurement 1.
    QCOMPARE(w.form->findChild<QPlainTextEdit*>("txtTest")->toPlainText(),
             logBefore + QString("\nWrite OK").repeated(8));
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 1"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(1));

    w.trace.Clear();
    ListWindow::Table(list)->setCurrentCell(4, 0);
    QTest::keyClick(ListWindow::Table(list), Qt::Key_Return);
    QTRY_VERIFY(!list);
    QCOMPARE(TraceLines(w.trace), ExpectedSelection(5));
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 5"));
    QCOMPARE(w.Text("txtAntal"), QStringLiteral(" 8"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(5));
    QCOMPARE(w.Text("txtDia"), QStringLiteral("50 mm"));
    QCOMPARE(w.form->MeasNr(), 5);

    w.Click("cmdSkrivUt");
    QCOMPARE(w.printer.pages.size(), 1);
    const QList<print::PageLine>& page = w.printer.pages.last();
    QVERIFY(std::any_of(page.begin(), page.end(), [](const print::PageLine& line) {
        return line.text.endsWith(NumberedTimeStamp(5)) && line.text.contains("Tidpunkt");
    }));
    QVERIFY(std::any_of(page.begin(), page.end(), [](const print::PageLine& line) {
        return line.text.contains("Läckflöde") && line.text.endsWith("0.5 l/s");
    }));

    // Browsing goes on from the chosen measurement.
    w.Click("cmdRight");
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 6"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(6));

    // Opened again, the list starts at the measurement the window shows.
    list = w.OpenList();
    QVERIFY(list);
    QCOMPARE(ListWindow::Table(list)->currentRow(), 5);
    QCOMPARE(ListWindow::Table(list)->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(ListWindow::Table(list)->selectionModel()->selectedRows().first().row(), 5);
    QTRY_VERIFY(!list->Reading());
    QTest::keyClick(ListWindow::Table(list), Qt::Key_Escape);
    QTRY_VERIFY(!list);
}

void TestMeasurementList::measurementsAboveTenAreListedAsNotSelectable() {
    ListWindow w(12);
    w.Click("cmdAnslut");
    w.trace.Clear();
    QPointer<MeasurementListDialog> list = w.OpenList();
    QTRY_VERIFY(!list->Reading());
    QStringList expectedTrace;
    for (int nr = 1; nr <= 10; ++nr) {
        expectedTrace += ExpectedSelection(nr);
    }
    QCOMPARE(TraceLines(w.trace), expectedTrace);
    QCOMPARE(ListWindow::Table(list)->rowCount(), 12);
    // Every control a keyboard reaches has a name a screen reader can say.
    for (QWidget* control : list->findChildren<QWidget*>()) {
        if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->isVisibleTo(list) &&
            !control->inherits("QScrollBar") && !control->inherits("QHeaderView") &&
            !control->parentWidget()->inherits("QAbstractScrollArea")) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
    }
    QCOMPARE(ListWindow::Cell(list, 9, MeasurementListDialog::MeasTime), NumberedTimeStamp(10));
    for (const int row : {10, 11}) {
        QCOMPARE(ListWindow::Cell(list, row, MeasurementListDialog::MeasTime),
                 instrument::NotSelectableText);
        QCOMPARE(ListWindow::Cell(list, row, MeasurementListDialog::Flode), QString());
    }
    QCOMPARE(list->findChild<QLabel*>("lblLaser")->text(), QStringLiteral("10 mätningar lästa"));

    // A row the instrument cannot select is not chosen: the list stays, nothing is sent.
    w.trace.Clear();
    ListWindow::Table(list)->setCurrentCell(10, 0);
    QTest::keyClick(ListWindow::Table(list), Qt::Key_Return);
    QVERIFY(list && list->isVisible());
    QCOMPARE(TraceLines(w.trace), QStringList());
    // It says why.
    QCOMPARE(list->findChild<QLabel*>("lblLaser")->text(),
             QStringLiteral("Mätning 11 kan inte visas: instrumentet kan bara välja mätning 1 "
                            "till 10."));
    QTest::keyClick(ListWindow::Table(list), Qt::Key_Escape);
    QTRY_VERIFY(!list);
    QCOMPARE(TraceLines(w.trace), QStringList());
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 1"));

    // Browsing goes on from the measurement shown, not from the last one the list read.
    w.Click("cmdRight");
    QCOMPARE(TraceLines(w.trace).mid(0, 2),
             QStringList({QStringLiteral("FT_Purge(RX) -> 0"), ExpectedWrite("2")}));
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 2"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(2));
}

void TestMeasurementList::showsProgressAndStopsAfterTheMeasurementBeingRead() {
    ListWindow w(8);
    w.Click("cmdAnslut");
    w.trace.Clear();
    // Two pauses per measurement: the third's first is the fifth.
    QPointer<MeasurementListDialog> list = w.OpenListHeldAtPause(5);
    QVERIFY(list);
    // The window is drawn and takes clicks while the instrument is waited on.
    auto* progress = list->findChild<QLabel*>("lblLaser");
    QTRY_COMPARE(progress->text(), QStringLiteral("Läser mätning 3 av 8"));
    QCOMPARE(ListWindow::Cell(list, 1, MeasurementListDialog::MeasTime), NumberedTimeStamp(2));
    QCOMPARE(ListWindow::Cell(list, 2, MeasurementListDialog::MeasTime),
             MeasurementListDialog::WaitingText);
    list->findChild<QPushButton*>("cmdAvbrytLasning")->click();
    QVERIFY(list->Reading());
    w.gate.Release();
    QTRY_VERIFY(!list->Reading());

    QCOMPARE(TraceLines(w.trace),
             ExpectedSelection(1) + ExpectedSelection(2) + ExpectedSelection(3));
    QCOMPARE(progress->text(), QStringLiteral("Avbrutet: 3 av 8 mätningar lästa"));
    QCOMPARE(ListWindow::Cell(list, 2, MeasurementListDialog::MeasTime), NumberedTimeStamp(3));
    QCOMPARE(ListWindow::Cell(list, 3, MeasurementListDialog::MeasTime), instrument::NotReadText);
    QVERIFY(list->isVisible());

    // The line is clean: a measurement chosen now (a double-click) reads its own answer, with no
    // wait before it.
    w.trace.Clear();
    QTableWidget* table = ListWindow::Table(list);
    const QRect cell = table->visualRect(table->model()->index(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(!list);
    QCOMPARE(TraceLines(w.trace), ExpectedSelection(2));
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 2"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(2));
}

void TestMeasurementList::closingWhileReadingWaitsForTheAnswer() {
    ListWindow w(8);
    w.Click("cmdAnslut");
    w.trace.Clear();
    QPointer<MeasurementListDialog> list = w.OpenListHeldAtPause(2);
    QVERIFY(list);
    list->close();
    QVERIFY(list && list->isVisible());
    w.gate.Release();
    QTRY_VERIFY(!list);
    QCOMPARE(TraceLines(w.trace), ExpectedSelection(1));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(1));
}

// The program ends while the list reads (the session ends, say): the selection under way is read
// to its end before the exit sequence sends its "Q".
void TestMeasurementList::exitWhileReadingWaitsForTheAnswer() {
    ListWindow w(8);
    w.Click("cmdAnslut");
    w.trace.Clear();
    QPointer<MeasurementListDialog> list = w.OpenListHeldAtPause(1);
    QVERIFY(list);
    std::thread instrumentAnswers([&w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        w.gate.Release();
    });
    w.form->close();
    instrumentAnswers.join();
    QVERIFY(w.form->HasExited());
    const QStringList exitSequence{ExpectedWrite("Q"), "Sleep(500)", "FT_Close() -> 0"};
    QCOMPARE(TraceLines(w.trace), ExpectedSelection(1) + exitSequence);
}

// Measurement 5 is shown when the list is opened; Avbryt at any pause of its reading, the first
// one's included, then Stäng: Nästa mätning shows 6.
void TestMeasurementList::stoppedAnywhereBrowsingGoesOnFromTheShownMeasurement_data() {
    QTest::addColumn<int>("pause");
    // Two pauses per measurement.
    for (int pause = 1; pause <= 16; ++pause) {
        QTest::newRow(qPrintable(QStringLiteral("stopped in pause %1").arg(pause))) << pause;
    }
}

void TestMeasurementList::stoppedAnywhereBrowsingGoesOnFromTheShownMeasurement() {
    QFETCH(int, pause);
    ListWindow w(8);
    w.Click("cmdAnslut");
    for (int i = 0; i < 4; ++i) {
        w.Click("cmdRight");
    }
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(5));
    QPointer<MeasurementListDialog> list = w.OpenListHeldAtPause(pause);
    QVERIFY(list);
    auto* stop = list->findChild<QPushButton*>("cmdAvbrytLasning");
    stop->click();
    w.gate.Release();
    QTRY_VERIFY(!list->Reading());
    stop->click();
    QTRY_VERIFY(!list);
    w.Click("cmdRight");
    QCOMPARE(w.Text("txtStega"), QStringLiteral(" 6"));
    QCOMPARE(w.Text("txtMeas_time"), NumberedTimeStamp(6));
}

QTEST_MAIN(TestMeasurementList)
#include "tst_measurementlist.moc"
