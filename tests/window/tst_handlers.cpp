// The operator's clicks against the simulated instrument on a virtual clock: what the window shows
// after each, the log in its pane, the buttons, the questions and messages, and that nothing is
// left to be read, or printed, as a measurement it is not. The exact calls, bytes and pauses of
// each command are the conversation's own tests (tests/instrument).

#include "TraceLines.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// 2010-03-07 09:45, round flue 200 mm, 2.5 m, 12.34 m2, 2.5 l/s, limit 0.50 l/s
const std::string Round = "1003070945C800001904D200190032";
// 2010-03-08 10:15, rectangular 150 x 100 mm, 4.5 m, 1.50 m2, 1.2 l/s, limit 1.00 l/s
const std::string Rectangular = "10030810150096642D0096000C0064";
// 2010-03-09 11:30, round flue 160 mm, 6.0 m, 8.04 m2, 0.0 l/s, limit 0.80 l/s
const std::string Third = "1003091130A000003C032400000050";

using Lines = QStringList;

// These seven boxes hold one measurement's values; whenever a message stands where a time stamp
// belongs, every one of them must be empty, so nothing is printed beside the message.
const char* const ValueBoxes[] = {"txtDia",  "txtSidA",  "txtSidB",       "txtLangd",
                                  "txtArea", "txtFlode", "txtFlodesgrans"};

// The log Connect leaves when one device is found and every call returns 0, in the CRLF form that
// DebugLog keeps.
const QString ConnectedLog = QStringLiteral(
    "Antal funna enheter =  1\r\nBeskrivning = FT232R\r\nOpen =  0\r\nSet BaudRate =  0\r\n"
    "Set Characteristics =  0\r\nSet FlowControl =  0\r\nSet Timeouts =  0\r\nWrite =  0");

// Forwards to the virtual platform and lets a test act while a handler pauses, as a person
// clicking into a frozen window would.
class PausingPlatform final : public Platform {
public:
    // Only a reference is held, so the VirtualPlatform must outlive this object; the fixture's
    // platform does.
    explicit PausingPlatform(VirtualPlatform& inner) : inner_(inner) {}
    // The inner sleep advances the virtual clock before the hook runs. std::exchange empties
    // duringPause before the call, so a hook runs at most once for each setting and may set a new
    // hook from inside itself.
    void Sleep(int ms) override {
        inner_.Sleep(ms);
        if (duringPause) {
            std::exchange(duringPause, nullptr)();
        }
    }
    LocalDateTime Now() override { return inner_.Now(); }
    std::int64_t SteadyMs() override { return inner_.SteadyMs(); }
    // While this is empty, Sleep only forwards to the virtual platform.
    std::function<void()> duringPause;

private:
    VirtualPlatform& inner_;
};

// The fixture's instrument with three measurements, behind a window whose pauses can run
// something while they last.
struct PausingWindow {
    // The members are built in declaration order, pausing, then link, then form, so each one
    // receives an object that is already constructed; this window reaches the fixture's instrument
    // through its own link and pausing platform.
    explicit PausingWindow(WindowFixture& f)
        : pausing(f.platform), link(f.instrument, pausing),
          form(link, pausing, f.printer, f.dialogs) {
        f.instrument.SetRecords({Round, Rectangular, Third});
        form.show();
    }
    PausingPlatform pausing;
    Module1 link;
    Form1 form;
};

} // namespace

// Lets print::PrintOutcome be held in a QVariant, which Qt Test needs before it can be used as a
// data column.
Q_DECLARE_METATYPE(print::PrintOutcome)

class TestHandlers : public QObject {
    Q_OBJECT
private slots:
    void connectShowsTheFirstMeasurement();
    void connectWithNothingStored();
    void connectWithoutDevice();
    void sendTakesTheTypedTextAndLogsTheReply();
    void aMessageInPlaceOfAMeasurementEmptiesTheValues();
    void nothingStoredAfterASecondConnect();
    void dateTimeLineCarriesTheTimeItIsSent();
    void eraseAsksFirst_data();
    void eraseAsksFirst();
    void exitSendsQuitOnceHoweverLeft();
    void clicksDuringAPauseRunAfterTheHandler();
    void aLongWaitIsShownAndClicksRunAfterIt();
    void everyFailingCallLeavesNoStaleMeasurement();
    void printTellsWhenNothingWasPrinted_data();
    void printTellsWhenNothingWasPrinted();
    void printProblemIsAMessageBox();
};

void TestHandlers::connectShowsTheFirstMeasurement() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.form->show();
    f.Click("cmdAnslut");

    // The numbers carry FormatNumber's leading space, and the time stamp has two spaces between
    // the date and the time.
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 1"));
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 3"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-07  09:45"));
    QCOMPARE(f.Text("txtDia"), QStringLiteral("200 mm"));
    QCOMPARE(f.Text("txtLangd"), QStringLiteral("2.5 m"));
    QCOMPARE(f.Text("txtArea"), QStringLiteral("12.34 m2"));
    QCOMPARE(f.Text("txtFlode"), QStringLiteral("2.5 l/s"));
    QCOMPARE(f.Text("txtFlodesgrans"), QStringLiteral("0.50 l/s"));
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        QVERIFY2(f.Control(name)->isVisible(), name);
    }
    QCOMPARE(f.form->MeasNr(), 1);
    QCOMPARE(f.form->MeasCount(), 3);
    // The pane shows the same log as ConnectedLog with LF line ends.
    QCOMPARE(f.Text("txtTest"), QString(ConnectedLog).replace("\r\n", "\n"));

    // Moving to the rectangular record empties the diameter and fills both sides, and moving back
    // empties the sides again, so a box that belongs to the other shape never keeps an old value.
    f.Click("cmdRight");
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 2"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-08  10:15"));
    QCOMPARE(f.Text("txtDia"), QString());
    QCOMPARE(f.Text("txtSidA"), QStringLiteral("150 mm"));
    QCOMPARE(f.Text("txtSidB"), QStringLiteral("100 mm"));
    f.Click("cmdLeft");
    QCOMPARE(f.Text("txtDia"), QStringLiteral("200 mm"));
    QCOMPARE(f.Text("txtSidA"), QString());
    QCOMPARE(f.Text("txtSidB"), QString());
}

void TestHandlers::connectWithNothingStored() {
    WindowFixture f;
    f.instrument.SetRecords({});
    f.form->show();
    f.Click("cmdAnslut");
    // With nothing stored there is no measurement number, a message takes the place of the time
    // stamp, and all four browsing and action buttons stay hidden.
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inga lagrade mätvärden"));
    QCOMPARE(f.Text("txtStega"), QString());
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        QVERIFY2(!f.Control(name)->isVisible(), name);
    }
}

void TestHandlers::connectWithoutDevice() {
    WindowFixture f;
    f.instrument.SetDevices({});
    f.form->show();
    f.Click("cmdAnslut");
    // Every step after the device search is still attempted and logged with its non-zero status.
    QCOMPARE(f.form->Log().Text(),
             QStringLiteral("Antal funna enheter =  0\r\nBeskrivning = \r\nOpen =  2\r\n"
                            "Set BaudRate =  1\r\nSet Characteristics =  1\r\n"
                            "Set FlowControl =  1\r\nSet Timeouts =  1\r\nWrite =  1"));
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inget instrument hittades"));
    QVERIFY(f.Control("cmdSkrivUt")->isHidden());
    // The message is drawn whole, in a smaller face if need be; a time stamp in the form's own.
    auto* stamp = f.Control<QLineEdit>("txtMeas_time");
    const qreal designSize = stamp->property("designPointSize").toReal();
    // The message must fit inside the box with 8 pixels to spare, and the smaller point size shows
    // that the face was shrunk to get there.
    QVERIFY(QFontMetricsF(stamp->font()).horizontalAdvance(stamp->text()) <= stamp->width() - 8);
    QVERIFY(stamp->font().pointSizeF() < designSize);
    f.instrument.SetDevices({SimInstrument::DefaultDescription});
    f.instrument.SetRecords({"1003070945C800001904D200190032"});
    f.Click("cmdAnslut");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-07  09:45"));
    // A successful second Connect restores the size held in the designPointSize property.
    QCOMPARE(stamp->font().pointSizeF(), designSize);
}

void TestHandlers::sendTakesTheTypedTextAndLogsTheReply() {
    WindowFixture f;
    f.instrument.SetRecords({Round});
    f.Click("cmdAnslut");
    f.Control<QLineEdit>("txtSend")->setText(QStringLiteral("åäö"));
    f.trace.Clear();
    f.Click("cmdSend");
    // Each of the three typed letters is written as a single byte, and the simulated instrument
    // replies "?\r\n".
    QCOMPARE(TraceLines(f.trace), Lines{ExpectedWrite("\xE5\xE4\xF6")} + ExpectedRead("?\r\n"));
    // The reply stands in the fixed buffer in front of the tail of the record read before it.
    QCOMPARE(f.form->Log().Text(), "\r\nWrite OK\r\nSend Read = ?\r\n" +
                                       QString::fromStdString(Round.substr(3)) + "\r\n");
    // Sending leaves the measurement that is shown untouched.
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-07  09:45"));
}

void TestHandlers::aMessageInPlaceOfAMeasurementEmptiesTheValues() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.form->show();
    f.Click("cmdAnslut");
    f.instrument.SetSilent(true);
    f.Click("cmdRight");
    // With the instrument silent, browsing still moves the number to 2, but a message replaces the
    // stamp and the values are emptied.
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 2"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inget svar från instrumentet"));
    for (const char* name : ValueBoxes) {
        QVERIFY2(f.Text(name).isEmpty(), name);
    }
    f.instrument.SetSilent(false);
    // An answer that never came is owed for ten seconds; within them the next answer could be it.
    f.platform.Sleep(10'000);
    f.Click("cmdRight");
    // After the wait, the next click lands on the third record, measurement 3.
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-09  11:30"));
    QCOMPARE(f.Text("txtDia"), QStringLiteral("160 mm"));
}

void TestHandlers::nothingStoredAfterASecondConnect() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.form->show();
    f.Click("cmdAnslut");
    f.Click("cmdRight");
    f.instrument.SetRecords({});
    f.Click("cmdAnslut");
    // Nothing of the measurement shown before may be left to be printed under this line.
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inga lagrade mätvärden"));
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtStega"), QString());
    for (const char* name : ValueBoxes) {
        QVERIFY2(f.Text(name).isEmpty(), name);
    }
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        // The buttons from the first Connect stay visible; only the shown values are cleared.
        QVERIFY2(f.Control(name)->isVisible(), name);
    }
    f.Click("cmdRight");
    // Browsing with nothing stored leaves the number at 0 and shows the no-answer message.
    QCOMPARE(f.form->MeasNr(), 0);
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inget svar från instrumentet"));
}

void TestHandlers::dateTimeLineCarriesTheTimeItIsSent() {
    WindowFixture f;
    f.Click("cmdAnslut");
    // The virtual clock moves one hour and five minutes past the fixture's 09:45 start, so the
    // line sent after "T" and the 500 ms pause reads 10:50, and the instrument, the date box and
    // the title all take that time.
    f.platform.Sleep(60 * 60 * 1000 + 5 * 60 * 1000);
    f.trace.Clear();
    f.Click("cmdDatumTid");
    QCOMPARE(TraceLines(f.trace),
             (Lines{ExpectedWrite("T"), "Sleep(500)", ExpectedWrite("2010-03-07 10:50\r\n")} +
              ExpectedRead("OK\r\n")));
    QCOMPARE(f.instrument.Clock(), std::string("2010-03-07 10:50"));
    QCOMPARE(f.Text("txtDatumtid"), QStringLiteral("2010-03-07 10:50"));
    QVERIFY(f.form->windowTitle().endsWith(QString(30, QLatin1Char(' ')) + "2010-03-07"));
}

void TestHandlers::eraseAsksFirst_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("erased");
    // Each row is the operator's answer; only J, Ja, erases, and Return answers with the default
    // button, Nej.
    QTest::newRow("Nej") << int(Qt::Key_N) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter answers the default, Nej") << int(Qt::Key_Return) << false;
    QTest::newRow("Ja") << int(Qt::Key_J) << true;
}

void TestHandlers::eraseAsksFirst() {
    QFETCH(int, key);
    QFETCH(bool, erased);
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    MessageBoxDialogs realDialogs;
    // This test needs real message boxes, so it builds its own Form1 that shares the fixture's
    // link, platform and printer.
    Form1 form(f.link, f.platform, f.printer, realDialogs);
    form.show();
    form.findChild<QPushButton*>("cmdAnslut")->click();
    const QString log = form.Log().Text();
    f.trace.Clear();

    QString title;
    QString text;
    QStringList buttons;
    bool busyAtQuestion = true;
    // A zero-time single shot runs inside the modal box's own event loop; the erase click below
    // would otherwise block until someone answered.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The operator is asked: the cursor must not say that the program is busy.
        busyAtQuestion = QApplication::overrideCursor() != nullptr;
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text().remove(QLatin1Char('&'));
        }
        QCOMPARE(box->defaultButton()->text().remove(QLatin1Char('&')), QStringLiteral("Nej"));
        if (key == Qt::Key_J) {
            box->button(QMessageBox::Yes)->click();
        } else if (key == Qt::Key_N) {
            box->button(QMessageBox::No)->click();
        } else {
            // Escape and Return go through the keyboard, so the box's own escape and
            // default-button handling are what is tested.
            QTest::keyClick(box, Qt::Key(key));
        }
    });
    form.findChild<QPushButton*>("cmdEraseEEP")->click();

    QVERIFY(!busyAtQuestion);
    QCOMPARE(title, QStringLiteral("Radera mätvärden"));
    QCOMPARE(text, QStringLiteral("Vill du radera tidigare mätningar ?"));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Ja", "Nej"}));
    // Only Ja sends "Z" and empties the instrument; neither answer changes the log or the count of
    // 3 that the window holds.
    QCOMPARE(TraceLines(f.trace), erased ? Lines{ExpectedWrite("Z")} : Lines{});
    QCOMPARE(f.instrument.Records().empty(), erased);
    QCOMPARE(form.Log().Text(), log);
    QCOMPARE(form.MeasCount(), 3);
}

void TestHandlers::exitSendsQuitOnceHoweverLeft() {
    WindowFixture f;
    f.form->show();
    f.Click("cmdAnslut");
    QSignalSpy exited(f.form.get(), &Form1::Exited);
    f.trace.Clear();
    f.Click("cmdAvsluta");
    // Avsluta hides the window and emits Exited once.
    QVERIFY(!f.form->isVisible());
    QCOMPARE(exited.count(), 1);
    f.form->show();
    f.form->close();
    f.Click("cmdAnslut");
    // Closing again and clicking Connect afterwards add nothing: the trace holds a single quit
    // sequence, "Q", a 500 ms pause and the close.
    QCOMPARE(TraceLines(f.trace), (Lines{ExpectedWrite("Q"), "Sleep(500)", "FT_Close() -> 0"}));
    QCOMPARE(exited.count(), 1);
    QVERIFY(!f.instrument.IsOpen());
}

void TestHandlers::clicksDuringAPauseRunAfterTheHandler() {
    WindowFixture f;
    PausingWindow w(f);
    PausingPlatform& pausing = w.pausing;
    Form1& form = w.form;
    // A close request and a click on Set clock arrive while Connect waits for the count reply.
    Qt::CursorShape cursorDuringPause = Qt::ArrowCursor;
    // The hook records the cursor during the pause, then posts a press and a release on Set clock
    // and a close event; posted events only wait in the queue while the handler runs.
    pausing.duringPause = [&] {
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            cursorDuringPause = cursor->shape();
        }
        QCoreApplication::postEvent(form.findChild<QPushButton*>("cmdDatumTid"),
                                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                    QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                    Qt::NoModifier));
        QCoreApplication::postEvent(form.findChild<QPushButton*>("cmdDatumTid"),
                                    new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                    QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                                                    Qt::NoModifier));
        QCoreApplication::postEvent(&form, new QCloseEvent);
    };
    form.findChild<QPushButton*>("cmdAnslut")->click();
    const QStringList afterConnect = TraceLines(f.trace);
    // Connect ends with its read, so none of the posted events ran inside it.
    QVERIFY(afterConnect.last().startsWith("FT_Read(32)"));
    QCOMPARE(cursorDuringPause, Qt::WaitCursor);
    // The wait cursor is gone once the handler has returned.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Only now do the queued click and close run, in the order they were posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QStringList after = TraceLines(f.trace).mid(afterConnect.size());
    // Set clock runs first, with the clock still at 09:45, and the quit sequence follows it.
    QCOMPARE(after,
             (Lines{ExpectedWrite("T"), "Sleep(500)", ExpectedWrite("2010-03-07 09:45\r\n")} +
              ExpectedRead("OK\r\n") + Lines{ExpectedWrite("Q"), "Sleep(500)", "FT_Close() -> 0"}));
}

// The answer to "2" comes three seconds late: the window says that it waits, and a click and a
// close request made meanwhile run after the click, in order.
void TestHandlers::aLongWaitIsShownAndClicksRunAfterIt() {
    WindowFixture f;
    PausingWindow w(f);
    PausingPlatform& pausing = w.pausing;
    Form1& form = w.form;
    form.findChild<QPushButton*>("cmdAnslut")->click();
    // From here on the instrument answers the request "2" 3000 ms late.
    f.instrument.SetAnswerDelayFor("2", 3000);
    QString shownWhileWaiting;
    // The watch sets itself again at every pause until the stamp box shows the waiting text; it
    // then posts one click on cmdRight and a close, and is not set again.
    std::function<void()> watch = [&] {
        const QString shown = form.findChild<QLineEdit*>("txtMeas_time")->text();
        if (shown != AnswerWaitDisplay::WaitingText) {
            pausing.duringPause = watch;
            return;
        }
        shownWhileWaiting = shown;
        auto* next = form.findChild<QPushButton*>("cmdRight");
        QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                          QPointF(5, 5), Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                          QPointF(5, 5), Qt::LeftButton,
                                                          Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(&form, new QCloseEvent);
    };
    pausing.duringPause = watch;
    f.trace.Clear();
    form.findChild<QPushButton*>("cmdRight")->click();
    QCOMPARE(shownWhileWaiting, AnswerWaitDisplay::WaitingText);
    QTRY_VERIFY(form.HasExited());
    // The queued click ran after the delayed handler, moving from measurement 2 to 3, and the
    // close ran after that.
    QCOMPARE(form.MeasNr(), 3);
    QCOMPARE(form.findChild<QLineEdit*>("txtMeas_time")->text(),
             QStringLiteral("2010-03-09  11:30"));
    const QStringList made = TraceLines(f.trace);
    // indexOf with a pattern finds the first read line; "3" is written only after it, so the
    // second click did not run inside the first.
    QVERIFY(made.indexOf(ExpectedWrite("3")) >
            made.indexOf(QRegularExpression("FT_Read\\(32\\).*")));
    QCOMPARE(made.mid(made.size() - 3),
             (Lines{ExpectedWrite("Q"), "Sleep(500)", "FT_Close() -> 0"}));
}

void TestHandlers::everyFailingCallLeavesNoStaleMeasurement() {
    struct Case {
        const char* given;
        const char* click;
    };
    // Each click starts from a window that shows another measurement than the one it asks for.
    const Case cases[] = {{"cmdRight", "cmdAnslut"}, {"", "cmdRight"}, {"cmdRight", "cmdLeft"},
                          {"", "cmdDatumTid"},       {"", "cmdSend"},  {"", "cmdAvsluta"}};
    for (const Case& c : cases) {
        // How many calls the click makes when nothing fails.
        int calls = 0;
        {
            WindowFixture f;
            f.instrument.SetRecords({Round, Rectangular, Third});
            f.Click("cmdAnslut");
            if (*c.given) {
                f.Click(c.given);
            }
            // The calls are counted on a run where nothing fails, in a fixture destroyed at the
            // closing brace.
            const int before = f.instrument.CallCount();
            f.Click(c.click);
            calls = f.instrument.CallCount() - before;
        }
        QVERIFY(calls > 0);
        // Each of the counted calls is then made to fail in turn, in a fresh fixture.
        for (int failing = 1; failing <= calls; ++failing) {
            const QByteArray where = QByteArray(c.click) + " call " + QByteArray::number(failing);
            WindowFixture f;
            f.instrument.SetRecords({Round, Rectangular, Third});
            f.Click("cmdAnslut");
            if (*c.given) {
                f.Click(c.given);
            }
            const QString shownBefore = f.Text("txtMeas_time");
            // FailCallNumber takes an absolute call number, so adding the current count picks the
            // click's own call; the failure shows in the trace as " -> 4".
            f.instrument.FailCallNumber(f.instrument.CallCount() + failing, FT_IO_ERROR);
            const std::size_t traceBefore = f.trace.Lines().size();
            f.Click(c.click);

            const QStringList made = TraceLines(f.trace).mid(int(traceBefore));
            // Exactly one call of the click failed.
            QVERIFY2(made.filter(" -> 4").size() == 1, where);
            const QString shown = f.Text("txtMeas_time");
            const int expectedNr = f.form->MeasNr();
            // The expected stamp comes from the number the window reports: 1 maps to Round, 2 to
            // Rectangular, any other number to Third.
            const QString expectedStamp =
                expectedNr == 1 ? "2010-03-07  09:45"
                                : (expectedNr == 2 ? "2010-03-08  10:15" : "2010-03-09  11:30");
            const QString click = QString::fromLatin1(c.click);
            // Clicks that load a measurement may show the stamp that matches its number or one of
            // the known messages, and a message must come with an empty flow box; all other clicks
            // must leave the stamp as it was.
            if (click == "cmdAnslut" || click == "cmdRight" || click == "cmdLeft") {
                const QStringList messages{
                    instrument::NoAnswerText,       instrument::UnreadableAnswerText,
                    instrument::NoMeasurementsText, instrument::NoInstrumentText,
                    instrument::OpenFailedText,     instrument::NoCountAnswerText};
                QVERIFY2(shown == expectedStamp || messages.contains(shown),
                         where + ": " + shown.toUtf8());
                if (shown != expectedStamp) {
                    QVERIFY2(f.Text("txtFlode").isEmpty(), where);
                }
            } else {
                QCOMPARE(shown, shownBefore);
            }
            // A status the log shows must be the failure where the handler logs that call.
            // The eighth call, the purge before "X", is not logged.
            if (click == "cmdAnslut" && failing >= 3 && failing <= 9 && failing != 8) {
                QVERIFY2(f.form->Log().Text().contains(" =  4"), where);
            }
        }
    }
}

void TestHandlers::printTellsWhenNothingWasPrinted_data() {
    QTest::addColumn<print::PrintOutcome>("outcome");
    QTest::addColumn<QStringList>("messages");
    // Each row gives the outcome the stub printer reports and the messages the operator must be
    // shown; a successful print shows none.
    QTest::newRow("printed") << print::PrintOutcome::Printed << QStringList{};
    QTest::newRow("no default printer")
        << print::PrintOutcome::NoDefaultPrinter
        << QStringList{"Ingen standardskrivare är vald. Protokollet skrevs inte ut."};
    QTest::newRow("job could not start")
        << print::PrintOutcome::JobFailed
        << QStringList{"Utskriften kunde inte startas. Protokollet skrevs inte ut."};
}

void TestHandlers::printTellsWhenNothingWasPrinted() {
    QFETCH(print::PrintOutcome, outcome);
    QFETCH(QStringList, messages);
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.Click("cmdAnslut");
    f.printer.outcome = outcome;
    f.trace.Clear();
    f.Click("cmdSkrivUt");

    // The fixture's dialog stub collects each print problem text and notes whether the program
    // looked busy when it was shown.
    QCOMPARE(f.dialogs.printProblems, messages);
    QVERIFY(!f.dialogs.busyWhenAsked);
    // One page is built whatever the outcome, and it carries measurement 1's time stamp line.
    QCOMPARE(f.printer.pages.size(), 1);
    QVERIFY(f.printer.pages[0].contains(
        print::PageLine{"          Tidpunkt för mätning:     2010-03-07  09:45", 18}));
    // Printing says nothing to the instrument.
    QVERIFY(f.trace.Lines().empty());
}

void TestHandlers::printProblemIsAMessageBox() {
    QString title;
    QString text;
    // The zero-time single shot accepts the real print-problem box from inside its event loop and
    // keeps its title and text.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    MessageBoxDialogs().ShowPrintProblem(nullptr, QStringLiteral("Ingen standardskrivare."));
    QCOMPARE(title, QStringLiteral("Skriv ut"));
    QCOMPARE(text, QStringLiteral("Ingen standardskrivare."));
}

QTEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
