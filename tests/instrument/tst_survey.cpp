// Reading all the measurements at a glance against the simulated instrument on a virtual clock:
// exactly the selections browsing makes, nothing else; the measurements above ten listed as
// such; stopping between two readings; and every row holding its own measurement's answer only.

#include "MeasurementDisplay.h"
#include "MeasurementSurvey.h"
#include "NumberedRecords.h"
#include "SessionFixture.h"

#include <QTest>

using instrument::MeasurementSurvey;
using instrument::ReplyKind;
using instrument::SurveyRow;

namespace {

// What each row says: its time stamp, or its message.
QStringList RowTexts(const MeasurementSurvey& survey) {
    QStringList texts;
    for (const SurveyRow& row : survey.Rows()) {
        const QString message = instrument::RowMessage(row);
        texts << QString::number(row.measNr) + ": " +
                     (message.isEmpty() ? row.selection->record.measTime : message);
    }
    return texts;
}

} // namespace

class TestSurvey : public QObject {
    Q_OBJECT
private slots:
    void readsExactlyWhatBrowsingSelects_data();
    void readsExactlyWhatBrowsingSelects();
    void stopsBetweenTwoReadings();
    void eachRowHoldsItsOwnAnswer();
    void browsingGoesOnFromTheMeasurementShown_data();
    void browsingGoesOnFromTheMeasurementShown();
    void nothingReadOnceErased();
};

void TestSurvey::readsExactlyWhatBrowsingSelects_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expectedRead");
    QTest::newRow("8 stored") << 8 << 8;
    QTest::newRow("10 stored") << 10 << 10;
    QTest::newRow("12 stored: 11 and 12 cannot be selected") << 12 << 10;
    QTest::newRow("1 stored") << 1 << 1;
}

void TestSurvey::readsExactlyWhatBrowsingSelects() {
    QFETCH(int, stored);
    QFETCH(int, expectedRead);

    SessionFixture f;
    f.instrument.SetRecords(NumberedRecords(stored));
    f.session.Connect();
    f.trace.Clear();
    const std::int64_t startMs = f.platform.ElapsedMs();

    MeasurementSurvey survey(f.session);
    QCOMPARE(survey.ToRead(), expectedRead);
    QStringList log;
    while (!survey.Finished()) {
        for (const instrument::LogStep& step : survey.ReadNext().log) {
            log << step.text;
        }
    }

    QStringList expectedTrace;
    QStringList expectedRows;
    for (int nr = 1; nr <= stored; ++nr) {
        if (nr <= expectedRead) {
            expectedTrace += ExpectedSelection(nr);
            expectedRows << QString::number(nr) + ": " + NumberedTimeStamp(nr);
        } else {
            expectedRows << QString::number(nr) + ": " + instrument::NotSelectableText;
        }
    }
    QCOMPARE(TraceLines(f.trace), expectedTrace);
    QCOMPARE(RowTexts(survey), expectedRows);
    QCOMPARE(log, QStringList(expectedRead, QStringLiteral("Write OK")));
    // Browsing's pauses and nothing more: 200 ms and the read's 500 ms for each.
    QCOMPARE(f.platform.ElapsedMs() - startMs, std::int64_t{expectedRead} * 700);
    // Browsing goes on from the measurement the window shows, not from the list's last reading.
    QCOMPARE(f.session.MeasNr(), 1);
    QCOMPARE(survey.ReadNext().selection.has_value(), false);
}

void TestSurvey::stopsBetweenTwoReadings() {
    SessionFixture f;
    f.instrument.SetRecords(NumberedRecords(8));
    f.session.Connect();
    f.trace.Clear();

    MeasurementSurvey survey(f.session);
    // The operator stops while the third is read: the caller starts no further reading.
    for (int i = 0; i < 3; ++i) {
        survey.ReadNext();
    }
    QCOMPARE(TraceLines(f.trace),
             ExpectedSelection(1) + ExpectedSelection(2) + ExpectedSelection(3));
    QCOMPARE(survey.ReadSoFar(), 3);
    QVERIFY(!survey.Finished());
    QCOMPARE(survey.NextNr(), 4);
    QCOMPARE(RowTexts(survey).mid(2, 2),
             QStringList({"3: " + NumberedTimeStamp(3), "4: " + instrument::NotReadText}));

    // The line is clean: a command after the stop reads its own answer at once, without a wait.
    f.trace.Clear();
    const instrument::Exchange next = f.session.Select(6);
    QCOMPARE(TraceLines(f.trace), ExpectedSelection(6));
    QCOMPARE(next.selection->record.measTime, NumberedTimeStamp(6));
}

// A measurement that does not answer and one that answers no record each show a message in their
// own row, never a neighbour's record; one whose answer comes late is waited for. After an answer
// was given up on, the next row asks for the count first and reads its own.
void TestSurvey::eachRowHoldsItsOwnAnswer() {
    SessionFixture f;
    f.instrument.SetRecords(NumberedRecords(8));
    f.session.Connect();
    const std::vector<std::string> records = NumberedRecords(8);
    f.instrument.SetResponder([&records](const std::string& command) -> std::string {
        if (command == "X") {
            return "#C08\r\n";
        }
        if (command.size() != 1 || command < "1" || command > "8" || command == "4") {
            return {};
        }
        if (command == "5") {
            return "?\r\n";
        }
        return records[static_cast<std::size_t>(command[0] - '1')] + "\r\n";
    });
    f.instrument.SetAnswerDelayFor("6", 900);

    MeasurementSurvey survey(f.session);
    while (!survey.Finished()) {
        survey.ReadNext();
    }
    QStringList expected;
    for (int nr = 1; nr <= 8; ++nr) {
        expected << QString::number(nr) + ": " +
                        (nr == 4 || nr == 5 ? instrument::NoAnswerText : NumberedTimeStamp(nr));
    }
    QCOMPARE(RowTexts(survey), expected);

    const instrument::Exchange seventh = f.session.Select(7);
    QCOMPARE(seventh.selection->kind, instrument::ReplyKind::Measurement);
    QCOMPARE(seventh.selection->record,
             protocol::DecodeRecord(QString::fromStdString(NumberedRecord(7))));
}

// The window shows measurement 5 when the list is opened; whenever the reading stops, before the
// first measurement or after any, browsing steps on from 5.
void TestSurvey::browsingGoesOnFromTheMeasurementShown_data() {
    QTest::addColumn<int>("readBeforeStop");
    for (int read = 0; read <= 8; ++read) {
        QTest::newRow(qPrintable(QStringLiteral("stopped after %1").arg(read))) << read;
    }
}

void TestSurvey::browsingGoesOnFromTheMeasurementShown() {
    QFETCH(int, readBeforeStop);
    SessionFixture f;
    f.instrument.SetRecords(NumberedRecords(8));
    f.session.Connect();
    for (int i = 0; i < 4; ++i) {
        f.session.Next();
    }
    QCOMPARE(f.session.MeasNr(), 5);
    MeasurementSurvey survey(f.session);
    for (int i = 0; i < readBeforeStop; ++i) {
        survey.ReadNext();
        QCOMPARE(f.session.MeasNr(), 5);
    }
    f.trace.Clear();
    QCOMPARE(f.session.Next().selection->record.measTime, NumberedTimeStamp(6));
    QCOMPARE(f.session.Previous().selection->record.measTime, NumberedTimeStamp(5));
}

// After Radera the old count would read emptied places: the list reads nothing until Connect.
void TestSurvey::nothingReadOnceErased() {
    SessionFixture f;
    f.instrument.SetRecords(NumberedRecords(3));
    f.session.Connect();
    f.session.Erase();
    MeasurementSurvey erased(f.session);
    QVERIFY(erased.CountUnknown());
    QCOMPARE(erased.Count(), 0);
    QVERIFY(erased.Finished());
    f.instrument.SetRecords(NumberedRecords(2));
    f.session.Connect();
    MeasurementSurvey connected(f.session);
    QVERIFY(!connected.CountUnknown());
    QCOMPARE(connected.Count(), 2);
}

QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
