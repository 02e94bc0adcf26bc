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
    // The session is where the last reading left the instrument, as after browsing there.
    QCOMPARE(f.session.MeasNr(), expectedRead);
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

// A measurement that does not answer, one that answers no record and one whose answer comes late
// each show a message in their own row, never a neighbour's record. While a record is owed that
// never came, any record that comes may be that one: the rows after it say no answer came, until
// the owed one counts as lost and the measurements read right again.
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
                        (nr >= 4 ? instrument::NoAnswerText : NumberedTimeStamp(nr));
    }
    QCOMPARE(RowTexts(survey), expected);

    f.platform.Sleep(10000); // the owed answers count as lost
    const instrument::Exchange seventh = f.session.Select(7);
    QCOMPARE(seventh.selection->kind, instrument::ReplyKind::Measurement);
    QCOMPARE(seventh.selection->record,
             protocol::DecodeRecord(QString::fromStdString(NumberedRecord(7))));
}

QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
