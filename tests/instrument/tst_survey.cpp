// Reading all the measurements at a glance against the simulated instrument on a virtual clock:
// exactly the selections browsing makes, nothing else; the measurements above ten listed as
// such; stopping between two readings; and every row holding its own measurement's answer only.

#include "MeasurementDisplay.h"
#include "MeasurementSurvey.h"
#include "SessionFixture.h"
#include "TraceLines.h"

#include <QTest>

using instrument::MeasurementSurvey;
using instrument::ReplyKind;
using instrument::SurveyRow;

namespace {

const QString Purge = QStringLiteral("FT_Purge(RX) -> 0");
const std::string DateTimeLine = "2010-03-07 09:45\r\n";

// Measurement n: taken on 2010-03-0n at 09:4n, flue n * 10 mm, area n m2, leak flow n / 10 l/s.
std::string RecordNr(int nr) {
    const auto hex = [](int value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
    };
    const QString digit = QString::number(nr % 10);
    return (QStringLiteral("10030") + digit + QStringLiteral("094") + digit + hex(nr * 10, 2) +
            QStringLiteral("000019") + hex(nr * 100, 4) + hex(nr, 4) + hex(50, 4))
        .toStdString();
}

std::vector<std::string> Records(int count) {
    std::vector<std::string> records;
    for (int nr = 1; nr <= count; ++nr) {
        records.push_back(RecordNr(nr));
    }
    return records;
}

// The selection of measurement nr as Next makes it, on the normal road.
QStringList Selection(int nr) {
    const std::string character(1, nr == 10 ? 'A' : static_cast<char>('0' + nr));
    return QStringList{Purge, ExpectedWrite(character), "Sleep(200)", ExpectedWrite(DateTimeLine)} +
           ExpectedRead(RecordNr(nr) + "\r\n");
}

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

QString TimeOf(int nr) {
    return QStringLiteral("2010-03-0%1  09:4%1").arg(nr % 10);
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
    f.instrument.SetRecords(Records(stored));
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
            expectedTrace += Selection(nr);
            expectedRows << QString::number(nr) + ": " + TimeOf(nr);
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
    f.instrument.SetRecords(Records(8));
    f.session.Connect();
    f.trace.Clear();

    MeasurementSurvey survey(f.session);
    // The operator stops while the third is read: the caller starts no further reading.
    for (int i = 0; i < 3; ++i) {
        survey.ReadNext();
    }
    QCOMPARE(TraceLines(f.trace), Selection(1) + Selection(2) + Selection(3));
    QCOMPARE(survey.ReadSoFar(), 3);
    QVERIFY(!survey.Finished());
    QCOMPARE(survey.NextNr(), 4);
    QCOMPARE(RowTexts(survey).mid(2, 2),
             QStringList({"3: " + TimeOf(3), "4: " + instrument::NotReadText}));

    // The line is clean: a command after the stop reads its own answer at once, without a wait.
    f.trace.Clear();
    const instrument::Exchange next = f.session.Select(6);
    QCOMPARE(TraceLines(f.trace), Selection(6));
    QCOMPARE(next.selection->record.measTime, TimeOf(6));
}

// A measurement that does not answer, one that answers no record and one whose answer comes late
// each show their own message;
// the late answer is never taken as the next measurement's record.
void TestSurvey::eachRowHoldsItsOwnAnswer() {
    SessionFixture f;
    f.instrument.SetRecords(Records(8));
    f.session.Connect();
    const std::vector<std::string> records = Records(8);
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
                        (nr == 4 || nr == 6 ? instrument::NoAnswerText
                         : nr == 5          ? instrument::UnreadableAnswerText
                                            : TimeOf(nr));
    }
    QCOMPARE(RowTexts(survey), expected);
    QCOMPARE(survey.Rows()[6].selection->record,
             protocol::DecodeRecord(QString::fromStdString(RecordNr(7))));
}

QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
