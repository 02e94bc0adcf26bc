// A real spreadsheet reads the journal: LibreOffice Calc, headless, opens protokoll.csv as a
// Swedish user's Calc does (";", UTF-8, Swedish) and converts it; the cells must be numbers equal
// to the record's values, the times dates, and a designation that looks like a formula text.

#include "ArchiveRig.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The print time given to every kept row, so columns 0 of rows 1 to 3 must all read
// 2026-12-13T09:42:00.
const QDateTime PrintedAt(QDate(2026, 12, 13), QTime(9, 42));

struct Cell {
    // Taken from office:value-type; float, date and string cells also fill value, and any other
    // type leaves value empty.
    QString type; // "float", "date", "string", or empty for an empty cell
    QString value;
    // True when Calc stored the cell with a table:formula attribute, which is how a designation
    // read as a formula would show.
    bool formula = false;
};

// The table's rows from a flat OpenDocument spreadsheet, repeated cells spelled out.
QList<QList<Cell>> ReadTable(const QByteArray& fods) {
    // One list per table:table-row in document order, so row 0 is the journal's header and rows 1
    // to 3 are the three kept protocols.
    QList<QList<Cell>> rows;
    QXmlStreamReader xml(fods);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.qualifiedName() == QStringLiteral("table:table-row")) {
            rows.append(QList<Cell>());
        } else if (xml.qualifiedName() == QStringLiteral("table:table-cell") && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            Cell cell{a.value(QStringLiteral("office:value-type")).toString(),
                      {},
                      a.hasAttribute(QStringLiteral("table:formula"))};
            if (cell.type == QStringLiteral("float")) {
                cell.value = a.value(QStringLiteral("office:value")).toString();
            } else if (cell.type == QStringLiteral("date")) {
                cell.value = a.value(QStringLiteral("office:date-value")).toString();
            } else if (cell.type == QStringLiteral("string")) {
                // readElementText moves the reader past the cell's end, so the cell's inner
                // elements are not seen again as start elements.
                cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            }
            // An absent repeat attribute reads as 0, and max makes that 1; a value of 3 appends
            // three equal cells.
            const int repeated =
                std::max(1, a.value(QStringLiteral("table:number-columns-repeated")).toInt());
            // Stops each row at 20 cells, so a trailing empty cell repeated over the rest of the
            // sheet adds at most 20, enough for column 14.
            for (int i = 0; i < repeated && rows.last().size() < 20; ++i) {
                rows.last().append(cell);
            }
        }
    }
    return rows;
}

print::ProtocolFields Round() {
    return RoundFlue(QStringLiteral("Kv. Eken 4"), QStringLiteral("Tät"));
}

// As a window under English settings shows it.
print::ProtocolFields Rectangular() {
    // Points, not commas, in the numbers, and two spaces in the time: row 2 must still give 4.5,
    // 2.56 and 2026-11-30T08:15:00, with an empty diameter cell.
    return {QStringLiteral("Kv. Tallen 2"),
            QStringLiteral("2026-11-30  08:15"),
            {},
            QStringLiteral("150 mm"),
            QStringLiteral("100 mm"),
            QStringLiteral("4.5 m"),
            QStringLiteral("2.56 m2"),
            QStringLiteral("2.1 l/s"),
            QStringLiteral("1.00 l/s"),
            {}};
}

print::ProtocolFields NoAnswer() {
    print::ProtocolFields fields = Round();
    // Starts with "=", so Calc must keep it as a string cell with no formula.
    fields.fastighet = QStringLiteral("=HYPERLINK(\"http://x\";\"klicka\")");
    // The instrument's message in place of a time: column 1 of row 3 must be empty and column 2
    // must hold the message.
    fields.measTime = QStringLiteral("Inget svar från instrumentet");
    return fields;
}

} // namespace

class TestSpreadsheet : public QObject {
    Q_OBJECT
private slots:
    void calcReadsNumbersAndDates() {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            QSKIP("LibreOffice Calc is not installed (package libreoffice-calc-nogui)");
        }
        ArchiveRig rig;
        // Kept in this order, so Round, Rectangular and NoAnswer land in rows 1, 2 and 3.
        for (const print::ProtocolFields& fields : {Round(), Rectangular(), NoAnswer()}) {
            const auto kept = rig.archive->Keep(
                {print::ComposeProtocolPage(fields, PrintedAt.date()), fields, PrintedAt,
                 print::DefaultPageGeometry(), QStringLiteral("utskrivet på Kontoret")});
            QCOMPARE(kept.journalError, QString());
        }

        QProcess calc;
        calc.setProcessChannelMode(QProcess::MergedChannels);
        // ";" between fields, '"' around them, UTF-8 (76), from the first line, Swedish (1053),
        // quoted fields not forced to text, special numbers (dates) detected.
        calc.start(
            soffice,
            {QStringLiteral("--headless"),
             QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(rig.dir.filePath(QStringLiteral("calc-profile"))).toString(),
             QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,76,1,,1053,false,true"),
             QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
             rig.dir.filePath(QStringLiteral("calc")), rig.Journal()});
        QVERIFY(calc.waitForFinished(120000));
        // --convert-to names its output after the input journal, with the fods extension, inside
        // the calc folder.
        const QByteArray fods =
            Contents(rig.dir.filePath(QStringLiteral("calc/protokoll KONTORET.fods")));
        // Empty when Calc made no file; Calc's merged output is then the failure message.
        QVERIFY2(!fods.isEmpty(), calc.readAll().constData());

        const QList<QList<Cell>> rows = ReadTable(fods);
        QVERIFY(rows.size() >= 4);
        const auto number = [&](int row, int column) {
            const Cell cell = rows[row].value(column);
            // A cell that is not a float gives -1.0, so text or a date where a number belongs
            // fails the comparison.
            return cell.type == QStringLiteral("float") ? cell.value.toDouble() : -1.0;
        };
        // value() on a too-short row gives an empty Cell, so a missing column compares as an empty
        // type.
        const auto type = [&](int row, int column) { return rows[row].value(column).type; };
        // Columns: 0 print time, 1 measurement time, 2 message, 3 designation, 4 diameter,
        // 5 and 6 sides, 7 length, 8 area, 9 leak flow, 10 flow limit.
        for (int row : {1, 2, 3}) {
            QCOMPARE(rows[row].value(0).type, QStringLiteral("date"));
            QCOMPARE(rows[row].value(0).value, QStringLiteral("2026-12-13T09:42:00"));
        }
        QCOMPARE(rows[1].value(1).value, QStringLiteral("2026-12-12T14:05:00"));
        QCOMPARE(type(1, 1), QStringLiteral("date"));
        QCOMPARE(number(1, 4), 200.0);
        QCOMPARE(type(1, 5), QString());
        QCOMPARE(type(1, 6), QString());
        QCOMPARE(number(1, 7), 2.5);
        QCOMPARE(number(1, 8), 12.34);
        QCOMPARE(number(1, 9), 2.5);
        QCOMPARE(number(1, 10), 0.5);

        QCOMPARE(rows[2].value(1).value, QStringLiteral("2026-11-30T08:15:00"));
        QCOMPARE(type(2, 4), QString());
        QCOMPARE(number(2, 5), 150.0);
        QCOMPARE(number(2, 6), 100.0);
        QCOMPARE(number(2, 7), 4.5);
        QCOMPARE(number(2, 8), 2.56);
        QCOMPARE(number(2, 9), 2.1);
        QCOMPARE(number(2, 10), 1.0);

        QCOMPARE(type(3, 1), QString());
        QCOMPARE(rows[3].value(2).value, QStringLiteral("Inget svar från instrumentet"));
        const Cell designation = rows[3].value(3);
        QCOMPARE(designation.type, QStringLiteral("string"));
        QVERIFY(!designation.formula);
        QVERIFY2(designation.value.contains(QStringLiteral("=HYPERLINK(")),
                 qPrintable(designation.value));
        // The key stays text: no number, no date made of its digits.
        for (int row : {1, 2, 3}) {
            // Column 14 holds the key, which must stay a string cell, never a number or a date.
            QCOMPARE(type(row, 14), QStringLiteral("string"));
        }
    }
};

int main(int argc, char** argv) {
    // The application object exists before qExec runs the slots; qExec's result becomes the exit
    // code, nonzero when a test fails.
    QGuiApplication app(argc, argv);
    TestSpreadsheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_spreadsheet.moc"
