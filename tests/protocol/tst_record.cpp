#include "Record.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace protocol;

Q_DECLARE_METATYPE(protocol::MeasurementTexts)

namespace {

const QLocale C = QLocale::c();
const QLocale Swedish(QLocale::Swedish, QLocale::Sweden);

// A record as ReadReply hands it over: 30 characters of fields, then NULs up to 384.
QString Reply(const QString& time, const QString& dia, const QString& sidA, const QString& sidB,
              const QString& langd, const QString& area, const QString& flode,
              const QString& flodesgrans) {
    QString reply = time + dia + sidA + sidB + langd + area + flode + flodesgrans;
    reply.resize(384, QChar(0));
    return reply;
}

MeasurementTexts Texts(const QString& measTime, const QString& dia, const QString& sidA,
                       const QString& sidB, const QString& langd, const QString& area,
                       const QString& flode, const QString& flodesgrans) {
    return {measTime, dia, sidA, sidB, langd, area, flode, flodesgrans};
}

void CompareTexts(const MeasurementTexts& actual, const MeasurementTexts& expected) {
    QCOMPARE(actual.measTime, expected.measTime);
    QCOMPARE(actual.dia, expected.dia);
    QCOMPARE(actual.sidA, expected.sidA);
    QCOMPARE(actual.sidB, expected.sidB);
    QCOMPARE(actual.langd, expected.langd);
    QCOMPARE(actual.area, expected.area);
    QCOMPARE(actual.flode, expected.flode);
    QCOMPARE(actual.flodesgrans, expected.flodesgrans);
}

const QString Stamp = QStringLiteral("1003070945");
const QString StampText = QStringLiteral("2010-03-07  09:45");

} // namespace

class TestRecord : public QObject {
    Q_OBJECT

private slots:
    void isRecord_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("isRecord");
        const QString record = QStringLiteral("1003070945C800001904D200190032");
        QTest::newRow("record") << record << true;
        QTest::newRow("record, line end and stale tail")
            << record + QStringLiteral("\r\n#C03\r\n") << true;
        QTest::newRow("lower-case hex") << QStringLiteral("1003070945c800001904d200190032") << true;
        QTest::newRow("last minute of the year")
            << QStringLiteral("9912312359FF00000000000000000000") << true;
        QTest::newRow("cut short") << record.left(29) << false;
        QTest::newRow("line end left in front") << QStringLiteral("\r\n") + record << false;
        QTest::newRow("answer left in front") << QStringLiteral("OK\r\n") + record << false;
        // A digit left in front shifts every field into other record-shaped text: only emptying
        // the receive queue before a selection keeps such leftovers out.
        QTest::newRow("one digit left in front") << QStringLiteral("5") + record << true;
        // The date and time digits are the instrument's: a clock never set gives month 00.
        QTest::newRow("month 00, day 00")
            << QStringLiteral("1000000945C800001904D200190032") << true;
        QTest::newRow("month 13, hour 24, minute 60")
            << QStringLiteral("1013072460C800001904D200190032") << true;
        QTest::newRow("the same record twice")
            << record + QStringLiteral("\r\n") + record + QStringLiteral("\r\n") << true;
        QTest::newRow("letter in the date")
            << QStringLiteral("10O3070945C800001904D200190032") << false;
        QTest::newRow("sign in the time")
            << QStringLiteral("100307-945C800001904D200190032") << false;
        QTest::newRow("Arabic-Indic digit in the date")
            << QStringLiteral("10\u0660307") + QStringLiteral("0945C800001904D200190032") << false;
        QTest::newRow("not hex at position 30")
            << QStringLiteral("1003070945C800001904D20019003G") << false;
        QTest::newRow("NUL in a field")
            << QStringLiteral("1003070945C8000019") + QChar(u'\0') + QStringLiteral("4D200190032")
            << false;
        QTest::newRow("first-start buffer") << QString(384, QChar(u'\0')) << false;
    }

    void isRecord() {
        QFETCH(QString, reply);
        QFETCH(bool, isRecord);
        QCOMPARE(protocol::IsRecord(reply), isRecord);
    }

    void hexDec_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("diameter C8") << "C8" << 0 << C << "200";
        QTest::newRow("lower-case digits") << "c8" << 0 << C << "200";
        QTest::newRow("length 19") << "19" << 1 << C << "2.5";
        QTest::newRow("length 19, Swedish") << "19" << 1 << Swedish << "2,5";
        QTest::newRow("area 04D2") << "04D2" << 2 << C << "12.34";
        QTest::newRow("area 04D2, Swedish") << "04D2" << 2 << Swedish << "12,34";
        QTest::newRow("flow 0000") << "0000" << 1 << C << "0.0";
        QTest::newRow("flow 0000, Swedish") << "0000" << 1 << Swedish << "0,0";
        QTest::newRow("limit 0032") << "0032" << 2 << C << "0.50";
        QTest::newRow("limit 0032, Swedish") << "0032" << 2 << Swedish << "0,50";
        QTest::newRow("mode 2 below one tenth") << "0005" << 2 << C << "0.05";
        QTest::newRow("FFFF is large and positive") << "FFFF" << 1 << C << "6553.5";
        QTest::newRow("no group separator, Swedish") << "FFFF" << 1 << Swedish << "6553,5";
        QTest::newRow("no group separator, English")
            << "FFFF" << 0 << QLocale(QLocale::English) << "65535";
        QTest::newRow("8000 is large and positive") << "8000" << 2 << C << "327.68";
        for (int mode : {0, 1, 2, 3, 255})
            QTest::addRow("empty text, mode %d", mode) << QString() << mode << C << QString();
        QTest::newRow("mode 3") << "19" << 3 << C << QString();
        QTest::newRow("mode 255") << "19" << 255 << C << QString();
        QTest::newRow("NUL field") << QString(2, QChar(0)) << 1 << C << "?";
        QTest::newRow("half NUL field") << QStringLiteral("1") + QChar(0) << 0 << C << "?";
        QTest::newRow("not a hex digit") << "1G" << 0 << C << "?";
        QTest::newRow("space") << " 19" << 1 << C << "?";
        QTest::newRow("sign") << "-1" << 0 << C << "?";
        QTest::newRow("basic prefix") << "&H19" << 0 << C << "?";
        QTest::newRow("decimal point") << "1.5" << 1 << C << "?";
        QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF19") << 0 << C << "?";
        QTest::newRow("leading zeros") << QString(40, u'0') + "19" << 1 << C << "2.5";
        QTest::newRow("too many digits") << QString(1000, u'F') << 0 << C << "?";
        QTest::newRow("beyond 2^24 held in single precision") << "1000001" << 0 << C << "16777216";
    }
    void hexDec() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(HexDec(text, static_cast<quint8>(mode), locale), expected);
    }

    void hexDecFollowsTheUsersLocale() {
        QLocale::setDefault(Swedish);
        const QString swedish = HexDec("0032", 2);
        QLocale::setDefault(C);
        QCOMPARE(swedish, "0,50");
        QCOMPARE(HexDec("0032", 2), "0.50");
    }

    void hexDecEveryFourDigitValue() {
        for (const QLocale& locale : {C, Swedish}) {
            const char separator = locale == Swedish ? ',' : '.';
            for (int v = 0; v <= 0xFFFF; ++v) {
                const QString text = QStringLiteral("%1").arg(v, 4, 16, QChar(u'0')).toUpper();
                const QString mode0 = QString::number(v);
                const QString mode1 = QString::asprintf("%d%c%d", v / 10, separator, v % 10);
                const QString mode2 = QString::asprintf("%d%c%02d", v / 100, separator, v % 100);
                if (HexDec(text, 0, locale) != mode0 || HexDec(text, 1, locale) != mode1 ||
                    HexDec(text, 2, locale) != mode2)
                    QFAIL(qPrintable(QStringLiteral("%1 in %2: %3 %4 %5")
                                         .arg(text, locale.name(), HexDec(text, 0, locale),
                                              HexDec(text, 1, locale), HexDec(text, 2, locale))));
            }
        }
    }

    void hexToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("0A") << "0A" << 10;
        QTest::newRow("00") << "00" << 0;
        QTest::newRow("FF") << "FF" << 255;
        QTest::newRow("lower case") << "ff" << 255;
        QTest::newRow("7FFF") << "7FFF" << 32767;
        QTest::newRow("8000 as 16 bits") << "8000" << -32768;
        QTest::newRow("FFFF as 16 bits") << "FFFF" << -1;
        QTest::newRow("leading zeros") << "000000000000000000000A" << 10;
        QTest::newRow("wider than 16 bits") << "10000" << 0;
        QTest::newRow("very long") << QString(1000, u'F') << 0;
        QTest::newRow("NUL") << QString(2, QChar(0)) << 0;
        QTest::newRow("garbage") << "?!" << 0;
        QTest::newRow("digit then garbage") << "5 " << 0;
    }
    void hexToInt() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(HexToInt(text)), expected);
    }

    void timeStampText_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("record 10 03 07 09 45") << Stamp + "C80000" << StampText;
        QTest::newRow("copied without validation") << "1A03 7094X"
                                                   << "201A-03- 7  09:4X";
        QTest::newRow("NULs copied as they stand")
            << QString(384, QChar(0))
            << "20" + QString(2, QChar(0)) + "-" + QString(2, QChar(0)) + "-" +
                   QString(2, QChar(0)) + "  " + QString(2, QChar(0)) + ":" + QString(2, QChar(0));
        QTest::newRow("short reply") << "1003"
                                     << "2010-03-  :";
        QTest::newRow("empty reply") << QString() << "20--  :";
    }
    void timeStampText() {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(TimeStampText(reply), expected);
    }

    void decodeRecord_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<MeasurementTexts>("expected");

        QTest::newRow("round flue")
            << Reply(Stamp, "C8", "00", "00", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "200 mm", "", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("round flue, Swedish")
            << Reply(Stamp, "C8", "00", "00", "19", "04D2", "0000", "0032") << Swedish
            << Texts(StampText, "200 mm", "", "", "2,5 m", "12,34 m2", "0,0 l/s", "0,50 l/s");
        QTest::newRow("rectangular flue")
            << Reply(Stamp, "00", "96", "64", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "", "150 mm", "100 mm", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("no size given: all three size boxes empty")
            << Reply(Stamp, "00", "00", "00", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "", "", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("side A alone: side B empty")
            << Reply(Stamp, "00", "C8", "00", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "", "200 mm", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("diameter and side A given: side A wins")
            << Reply(Stamp, "C8", "96", "00", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "", "150 mm", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("size compared with 00 exactly")
            << Reply(Stamp, "0 ", "00", "00", "19", "04D2", "0000", "0032") << C
            << Texts(StampText, "? mm", "", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        QTest::newRow("large values read positive, Swedish")
            << Reply(Stamp, "FF", "00", "00", "FF", "FFFF", "FFFF", "8000") << Swedish
            << Texts(StampText, "255 mm", "", "", "25,5 m", "655,35 m2", "6553,5 l/s",
                     "327,68 l/s");
        QTest::newRow("stale and NUL characters show as ?")
            << Reply(Stamp, "C8", "00", "00", QStringLiteral("1") + QChar(0),
                     QStringLiteral("12") + QChar(0) + QChar(0), "ab?d", "0 32")
            << C << Texts(StampText, "200 mm", "", "", "? m", "? m2", "? l/s", "? l/s");
        QTest::newRow("characters after 30 are not read")
            << (Stamp + "C8000019" + "04D2" + "0000" + "0032" + "ZZZZ") << C
            << Texts(StampText, "200 mm", "", "", "2.5 m", "12.34 m2", "0.0 l/s", "0.50 l/s");
        const QString nul2(2, QChar(0));
        QTest::newRow("first start: nothing but NULs")
            << QString(384, QChar(0)) << C
            << Texts("20" + nul2 + "-" + nul2 + "-" + nul2 + "  " + nul2 + ":" + nul2, "", "? mm",
                     "? mm", "? m", "? m2", "? l/s", "? l/s");
    }
    void decodeRecord() {
        QFETCH(QString, reply);
        QFETCH(QLocale, locale);
        QFETCH(MeasurementTexts, expected);
        CompareTexts(DecodeRecord(reply, locale), expected);
    }

    // A reply cut short anywhere shows "?" for every field it does not hold completely.
    void decodeRecordCutShort() {
        const QString full = Reply(Stamp, "C8", "96", "64", "19", "04D2", "0001", "0032");
        for (int length = 0; length <= 31; ++length) {
            const QString reply = full.left(length);
            const auto held = [length](int end, const QString& value, const QString& unit) {
                return (length >= end ? value : QStringLiteral("?")) + unit;
            };
            const MeasurementTexts expected =
                Texts(TimeStampText(reply), "", held(14, "150", " mm"), held(16, "100", " mm"),
                      held(18, "2.5", " m"), held(22, "12.34", " m2"), held(26, "0.1", " l/s"),
                      held(30, "0.50", " l/s"));
            CompareTexts(DecodeRecord(reply, C), expected);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("reply of %1 characters").arg(length)));
        }
    }

    // Whatever lands in the buffer, every box is a well-formed number with its unit or "?".
    void decodeRecordArbitraryReplies() {
        const QRegularExpression sizeBox(QStringLiteral("^(|\\?|\\d+) mm$|^$"));
        const QRegularExpression tenths(QStringLiteral("^(\\?|\\d+,\\d) "));
        const QRegularExpression hundredths(QStringLiteral("^(\\?|\\d+,\\d\\d) "));
        const QString alphabet = QStringLiteral("0123456789ABCDEFabcdef0000 ?G\u00e5\u20ac");
        QRandomGenerator random(20100307);
        for (int i = 0; i < 2000; ++i) {
            QString reply(random.bounded(40), QChar(0));
            for (QChar& c : reply) {
                const int pick = random.bounded(alphabet.size() + 2);
                c = pick < alphabet.size() ? alphabet.at(pick)
                    : pick == alphabet.size()
                        ? QChar(0)
                        : QChar(static_cast<char16_t>(random.bounded(0x10000)));
            }
            const MeasurementTexts t = DecodeRecord(reply, Swedish);
            const QString context = QStringLiteral("reply %1").arg(i);
            QVERIFY2(sizeBox.match(t.dia).hasMatch(), qPrintable(context + " dia " + t.dia));
            QVERIFY2(sizeBox.match(t.sidA).hasMatch(), qPrintable(context + " sidA " + t.sidA));
            QVERIFY2(sizeBox.match(t.sidB).hasMatch(), qPrintable(context + " sidB " + t.sidB));
            QVERIFY2(tenths.match(t.langd).hasMatch() && t.langd.endsWith(" m"),
                     qPrintable(context + " langd " + t.langd));
            QVERIFY2(hundredths.match(t.area).hasMatch() && t.area.endsWith(" m2"),
                     qPrintable(context + " area " + t.area));
            QVERIFY2(tenths.match(t.flode).hasMatch() && t.flode.endsWith(" l/s"),
                     qPrintable(context + " flode " + t.flode));
            QVERIFY2(hundredths.match(t.flodesgrans).hasMatch() && t.flodesgrans.endsWith(" l/s"),
                     qPrintable(context + " flodesgrans " + t.flodesgrans));
            QCOMPARE(t.measTime.size(), 7 + qMin(reply.size(), 10));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
