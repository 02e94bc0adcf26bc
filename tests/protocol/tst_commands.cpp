#include "Commands.h"

#include <QLocale>
#include <QTest>

using namespace protocol;

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void selectionCommand_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("command");
        QTest::newRow("0 sends nothing") << 0 << false << QString();
        QTest::newRow("1") << 1 << true << "1";
        QTest::newRow("5") << 5 << true << "5";
        QTest::newRow("9") << 9 << true << "9";
        QTest::newRow("10 is A") << 10 << true << "A";
        QTest::newRow("11 sends nothing") << 11 << false << QString();
        QTest::newRow("negative sends nothing") << -1 << false << QString();
    }
    void selectionCommand() {
        QFETCH(int, number);
        QFETCH(bool, sent);
        QFETCH(QString, command);
        const std::optional<QString> selection = SelectionCommand(number);
        QCOMPARE(selection.has_value(), sent);
        if (sent)
            QCOMPARE(*selection, command);
    }

    void countFromReply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("count");
        const QString nulTail(380, QChar(0));
        QTest::newRow("0A is 10") << "XY0A" + nulTail << 10;
        QTest::newRow("00 is none") << "XY00" + nulTail << 0;
        QTest::newRow("FF is 255") << "XYFF" + nulTail << 255;
        QTest::newRow("lower case") << "XY0a" + nulTail << 10;
        QTest::newRow("only characters 3 and 4 count") << "FF0312345" << 3;
        QTest::newRow("NUL digits read as none") << QString(384, QChar(0)) << 0;
        QTest::newRow("garbage reads as none") << "XY?!" + nulTail << 0;
        QTest::newRow("half a count reads as none") << "XY5" << 0;
        QTest::newRow("empty reply") << QString() << 0;
    }
    void countFromReply() {
        QFETCH(QString, reply);
        QFETCH(int, count);
        QCOMPARE(CountFromReply(reply), count);
    }

    void dateTimeTexts_data() {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime16");
        QTest::newRow("morning, zero padded")
            << QDateTime(QDate(2024, 3, 7), QTime(9, 5)) << "2024-03-07"
            << "2024-03-07 09:05";
        QTest::newRow("evening on the 24-hour clock")
            << QDateTime(QDate(2010, 12, 31), QTime(21, 45, 59)) << "2010-12-31"
            << "2010-12-31 21:45";
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "2025-01-01"
                                  << "2025-01-01 00:00";
    }
    void dateTimeTexts() {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, date);
        QFETCH(QString, dateTime16);
        // Settings with their own digits and date order must not leak into what the instrument
        // gets.
        for (const QLocale& locale :
             {QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::Arabic, QLocale::Egypt),
              QLocale(QLocale::English, QLocale::UnitedStates)}) {
            QLocale::setDefault(locale);
            QCOMPARE(DateText(dateTime.date()), date);
            const QString text =
                DateTimeText(dateTime.date(), dateTime.time().hour(), dateTime.time().minute());
            QCOMPARE(text, dateTime16);
            const QString line = DateTimeLine(text);
            QCOMPARE(line.size(), 18);
            QCOMPARE(line, dateTime16 + "\r\n");
        }
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
