// The instrument's cable is pulled between any two D2XX calls of any handler and put back: the
// program keeps running, the log shows the statuses the calls returned, no measurement is shown
// that this click did not read, and a new Connect works again.

#include "WindowFixture.h"

#include <QCheckBox>
#include <QTest>

#include <optional>

namespace {

// Distinct time stamps, so a stale record is told from the one asked for.
const std::vector<std::string> Stored = {"1003070945C800001904D200190032",
                                         "10030810150096642D0096000C0064",
                                         "1003091130A000003C032400000050"};
const QStringList StoredStamps = {"2010-03-07  09:45", "2010-03-08  10:15", "2010-03-09  11:30"};
using instrument::NoAnswerText;
using instrument::NoCountAnswerText;
using instrument::NoInstrumentText;
using instrument::NoMeasurementsText;
using instrument::OpenFailedText;
using instrument::UnreadableAnswerText;
const QString ConnectedLog = QStringLiteral(
    "Antal funna enheter =  1\r\nBeskrivning = FT232R\r\nOpen =  0\r\nSet BaudRate =  0\r\n"
    "Set Characteristics =  0\r\nSet FlowControl =  0\r\nSet Timeouts =  0\r\nWrite =  0");
const char* const ValueBoxes[] = {"txtDia",  "txtSidA",  "txtSidB",       "txtLangd",
                                  "txtArea", "txtFlode", "txtFlodesgrans"};

// Sits between the link and the simulated instrument and pulls the cable out just before the
// call with the given number, counted from Arm(); optionally puts it back before a later call.
class Cable final : public D2xx {
public:
    explicit Cable(SimInstrument& device) : device_(device) {}

    void Arm(int unplugBefore, std::optional<int> replugBefore) {
        calls_ = 0;
        unplugBefore_ = unplugBefore;
        replugBefore_ = replugBefore;
    }
    int Calls() const { return calls_; }

    FT_STATUS ListDevices(void* a, void* b, DWORD flags) override {
        Next();
        return device_.ListDevices(a, b, flags);
    }
    FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override {
        Next();
        return device_.OpenEx(arg, flags, handle);
    }
    FT_STATUS SetBaudRate(FT_HANDLE h, ULONG rate) override {
        Next();
        return device_.SetBaudRate(h, rate);
    }
    FT_STATUS SetDataCharacteristics(FT_HANDLE h, UCHAR w, UCHAR s, UCHAR p) override {
        Next();
        return device_.SetDataCharacteristics(h, w, s, p);
    }
    FT_STATUS SetFlowControl(FT_HANDLE h, USHORT f, UCHAR on, UCHAR off) override {
        Next();
        return device_.SetFlowControl(h, f, on, off);
    }
    FT_STATUS SetTimeouts(FT_HANDLE h, ULONG r, ULONG w) override {
        Next();
        return device_.SetTimeouts(h, r, w);
    }
    FT_STATUS Write(FT_HANDLE h, void* buffer, DWORD n, DWORD* written) override {
        Next();
        return device_.Write(h, buffer, n, written);
    }
    FT_STATUS GetStatus(FT_HANDLE h, DWORD* rx, DWORD* tx, DWORD* event) override {
        Next();
        return device_.GetStatus(h, rx, tx, event);
    }
    FT_STATUS Read(FT_HANDLE h, void* buffer, DWORD n, DWORD* returned) override {
        Next();
        return device_.Read(h, buffer, n, returned);
    }
    FT_STATUS Purge(FT_HANDLE h, ULONG mask) override {
        Next();
        return device_.Purge(h, mask);
    }
    FT_STATUS Close(FT_HANDLE h) override {
        Next();
        return device_.Close(h);
    }

private:
    void Next() {
        ++calls_;
        if (calls_ == unplugBefore_) {
            device_.Unplug();
        }
        if (replugBefore_ && calls_ == *replugBefore_) {
            device_.Replug();
        }
    }

    SimInstrument& device_;
    int calls_ = 0;
    int unplugBefore_ = 0;
    std::optional<int> replugBefore_;
};

struct Rig {
    Rig()
        : instrument(trace), platform(trace, StartTime()), cable(instrument), link(cable, platform),
          form(link, platform, printer, dialogs) {
        instrument.SetRecords(Stored);
        form.findChild<QLineEdit*>("txtSend")->setText("X");
        form.findChild<QCheckBox*>("chkDebug")->setChecked(true);
        dialogs.eraseAnswer = true;
    }
    QString Text(const char* name) const { return form.findChild<QLineEdit*>(name)->text(); }
    QString Log() const { return form.Log().Text(); }
    // Clicks back to back, as fast as the operator can give them.
    void Click(const QString& name) { form.findChild<QPushButton*>(name)->click(); }

    Trace trace;
    SimInstrument instrument;
    VirtualPlatform platform;
    Cable cable;
    Module1 link;
    KeptPages printer;
    ScriptedDialogs dialogs;
    Form1 form;
};

// The status each call of the click returned, in order, from the simulator's trace.
QList<int> Statuses(const Trace& trace, std::size_t from, const char* call) {
    QList<int> statuses;
    for (std::size_t i = from; i < trace.Lines().size(); ++i) {
        const QString line = QString::fromStdString(trace.Lines()[i]);
        if (line.startsWith(QLatin1String(call))) {
            statuses << line.section(QStringLiteral(" -> "), 1).section(u' ', 0, 0).toInt();
        }
    }
    return statuses;
}

QString Number(int n) {
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

} // namespace

class TestUnplug : public QObject {
    Q_OBJECT
private slots:
    void pulledBetweenAnyTwoCalls_data();
    void pulledBetweenAnyTwoCalls();
    void exitWithTheCablePulled();
    void bytesLeftInTheQueueAreNotAMeasurement_data();
    void bytesLeftInTheQueueAreNotAMeasurement();
};

void TestUnplug::pulledBetweenAnyTwoCalls_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("backBeforeNextCall");

    const struct {
        const char* name;
        QStringList given;
        const char* click;
    } rows[] = {
        {"connect", {}, "cmdAnslut"},
        {"connect again", {"cmdAnslut", "cmdRight"}, "cmdAnslut"},
        {"next", {"cmdAnslut"}, "cmdRight"},
        {"previous", {"cmdAnslut", "cmdRight", "cmdRight"}, "cmdLeft"},
        {"set clock", {"cmdAnslut"}, "cmdDatumTid"},
        {"send", {"cmdAnslut"}, "cmdSend"},
        {"erase", {"cmdAnslut"}, "cmdEraseEEP"},
    };
    for (const auto& row : rows) {
        QTest::addRow("%s, back after the click", row.name) << row.given << row.click << false;
        QTest::addRow("%s, back at the next call", row.name) << row.given << row.click << true;
    }
}

void TestUnplug::pulledBetweenAnyTwoCalls() {
    QFETCH(QStringList, given);
    QFETCH(QString, click);
    QFETCH(bool, backBeforeNextCall);

    int calls = 0;
    {
        Rig plain;
        for (const QString& name : given) {
            plain.Click(name);
        }
        plain.cable.Arm(0, std::nullopt);
        plain.Click(click);
        calls = plain.cable.Calls();
    }
    QVERIFY(calls > 0);

    for (int pulled = 1; pulled <= calls; ++pulled) {
        const QByteArray where = "cable pulled before call " + QByteArray::number(pulled);
        Rig rig;
        for (const QString& name : given) {
            rig.Click(name);
        }
        const QString shownBefore = rig.Text("txtMeas_time");
        const QString logBefore = rig.Log();
        const std::size_t traceBefore = rig.trace.Lines().size();
        rig.cable.Arm(pulled, backBeforeNextCall ? std::optional<int>(pulled + 1) : std::nullopt);
        rig.Click(click);

        // Still running: the window is there and has not gone its way out.
        QVERIFY2(!rig.form.HasExited(), where);
        // The log shows what the calls returned.
        const QList<int> writes = Statuses(rig.trace, traceBefore, "FT_Write");
        if (click == "cmdAnslut") {
            const QStringList log = rig.Log().split(QStringLiteral("\r\n"));
            const auto status = [&](const char* call) {
                return Number(Statuses(rig.trace, traceBefore, call).value(0));
            };
            const QString count =
                QString::fromStdString(rig.trace.Lines()[traceBefore]).section(u'=', 1);
            // A failed listing leaves the buffer as it was: empty before the first Connect.
            const bool described = status("FT_ListDevices(0,") == Number(0) || !given.isEmpty();
            QCOMPARE(log.mid(0, 8),
                     (QStringList{"Antal funna enheter = " + Number(count.toInt()),
                                  described ? "Beskrivning = FT232R" : "Beskrivning = ",
                                  "Open = " + status("FT_OpenEx"),
                                  "Set BaudRate = " + status("FT_SetBaudRate"),
                                  "Set Characteristics = " + status("FT_SetDataCharacteristics"),
                                  "Set FlowControl = " + status("FT_SetFlowControl"),
                                  "Set Timeouts = " + status("FT_SetTimeouts"),
                                  "Write = " + Number(writes.value(0))}));
        } else if (click != "cmdEraseEEP") {
            // "Write OK" tells of the click's own last write, never of an earlier one.
            const QString added =
                rig.Log().mid(click == "cmdDatumTid" || click == "cmdSend" ? 0 : logBefore.size());
            QVERIFY2(added.contains("Write OK") == (!writes.isEmpty() && writes.last() == 0),
                     where + ": " + added.toUtf8());
        }

        // No measurement is shown that this click did not read.
        const QString shown = rig.Text("txtMeas_time");
        if (click == "cmdAnslut" || click == "cmdRight" || click == "cmdLeft") {
            const QString asked = StoredStamps.value(rig.form.MeasNr() - 1);
            const QStringList messages{NoAnswerText,     UnreadableAnswerText, NoMeasurementsText,
                                       NoInstrumentText, OpenFailedText,       NoCountAnswerText};
            QVERIFY2(shown == asked || messages.contains(shown), where + ": " + shown.toUtf8());
            if (shown != asked) {
                for (const char* box : ValueBoxes) {
                    QVERIFY2(rig.Text(box).isEmpty(), where + ": " + box);
                }
            }
        } else {
            QCOMPARE(shown, shownBefore);
        }

        // Plugged back in, a new Connect works as on the first day.
        rig.instrument.Replug();
        // Plugged back before Open, the click opened the device: it stays open under the handle
        // the link keeps, and the library refuses a second open of it.
        const bool stillOpen = rig.instrument.IsOpen();
        rig.cable.Arm(0, std::nullopt);
        rig.Click("cmdAnslut");
        const QString expectedLog =
            stillOpen ? QString(ConnectedLog).replace("Open =  0", "Open =  3") : ConnectedLog;
        QVERIFY2(rig.Log() == expectedLog, where + ": " + rig.Log().toUtf8());
        if (rig.instrument.Records().empty()) {
            QCOMPARE(rig.Text("txtMeas_time"), NoMeasurementsText);
            continue;
        }
        QCOMPARE(rig.Text("txtMeas_time"), StoredStamps[0]);
        QCOMPARE(rig.Text("txtDia"), QStringLiteral("200 mm"));
        QCOMPARE(rig.Text("txtFlodesgrans"), QStringLiteral("0.50 l/s"));
        rig.Click("cmdRight");
        QCOMPARE(rig.Text("txtMeas_time"), StoredStamps[1]);
        QCOMPARE(rig.Text("txtSidB"), QStringLiteral("100 mm"));
    }
}

void TestUnplug::exitWithTheCablePulled() {
    // Exit makes two calls: the quit command and the close. Either may meet a pulled cable.
    for (int pulled = 1; pulled <= 2; ++pulled) {
        Rig rig;
        rig.Click("cmdAnslut");
        int exits = 0;
        connect(&rig.form, &Form1::Exited, [&] { ++exits; });
        const std::size_t traceBefore = rig.trace.Lines().size();
        rig.cable.Arm(pulled, std::nullopt);
        rig.Click("cmdAvsluta");
        QCOMPARE(exits, 1);
        QVERIFY(rig.form.HasExited());
        QCOMPARE(rig.cable.Calls(), 2);
        QCOMPARE(Statuses(rig.trace, traceBefore, "FT_Close"), QList<int>{FT_INVALID_HANDLE});
    }
}

void TestUnplug::bytesLeftInTheQueueAreNotAMeasurement_data() {
    QTest::addColumn<QString>("eraseAnswer");
    QTest::addColumn<int>("countReplyLength");
    QTest::addColumn<QString>("noise");
    QTest::addColumn<QStringList>("clicks");

    QTest::newRow("answer to erase, then previous")
        << "OK\r\n"
        << 6 << "" << QStringList{"cmdAnslut", "cmdEraseEEP", "cmdLeft"};
    QTest::newRow("count reply longer than the buffer")
        << "" << 400 << "" << QStringList{"cmdAnslut"};
    QTest::newRow("noise before next")
        << "" << 6 << "\xFF\xFF" << QStringList{"cmdAnslut", "cmdRight"};
    QTest::newRow("late repeat of the shown record")
        << "" << 6 << QString::fromStdString(Stored[0] + "\r\n")
        << QStringList{"cmdAnslut", "cmdRight"};
}

// Found by fuzzing the handlers: bytes still queued when a measurement is selected come out in
// front of its record; they must never be shown as the measurement asked for.
void TestUnplug::bytesLeftInTheQueueAreNotAMeasurement() {
    QFETCH(QString, eraseAnswer);
    QFETCH(int, countReplyLength);
    QFETCH(QString, noise);
    QFETCH(QStringList, clicks);

    Rig rig;
    rig.instrument.SetResponder([&](const std::string& command) -> std::string {
        if (command == "X") {
            std::string reply = "#C03\r\n";
            reply.resize(std::size_t(countReplyLength), ' ');
            return reply;
        }
        if (command == "Z") {
            return eraseAnswer.toStdString();
        }
        if (command.size() == 1 && command[0] >= '1' && command[0] <= '3') {
            return Stored[std::size_t(command[0] - '1')] + "\r\n";
        }
        return {};
    });
    for (const QString& click : clicks) {
        if (click == clicks.last()) {
            rig.instrument.QueueBytes(noise.toLatin1().toStdString());
        }
        rig.Click(click);
    }
    const QString shown = rig.Text("txtMeas_time");
    QVERIFY2(shown == StoredStamps.value(rig.form.MeasNr() - 1) || shown == NoAnswerText ||
                 shown == UnreadableAnswerText,
             shown.toUtf8());
    if (shown != StoredStamps.value(rig.form.MeasNr() - 1)) {
        QVERIFY(rig.Text("txtFlode").isEmpty());
    }
}

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
