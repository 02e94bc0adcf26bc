// The window as the operator first sees it: controls, start-up texts, the debug pane, the debug
// log conventions, and keyboard focus.

#include "DebugLog.h"
#include "SwedishTranslator.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

#include <QTest>
#include <algorithm>

// Each private slot is a Qt Test function; a slot ending in _data fills a table, and the slot of
// the same name runs once per row, reading that row's columns with QFETCH.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void startUpTextsComeFromTheClock_data();
    void startUpTextsComeFromTheClock();
    void controlsHaveTheirTextsAndVisibility_data();
    void controlsHaveTheirTextsAndVisibility();
    void textBoxesAreNamedForScreenReaders_data();
    void textBoxesAreNamedForScreenReaders();
    void colouredButtonsAndFonts();
    void debugCheckBoxShowsAndHidesThePane();
    void logLinesAndNumbers();
    void logCutsAtNulAndContinuesAfterTheCut();
    void logKeepsWhatTheOperatorTyped();
    void tabOrderAndInitialFocus();
    void standardButtonsReadSwedish();
};

// The rows pair a clock reading with the text the window must show: 23:05 checks the 24-hour clock
// with a padded minute, and midnight on a leap day checks zero padding of both hour and minute.
void TestForm1::startUpTextsComeFromTheClock_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("dateTime");
    QTest::newRow("morning") << 2010 << 3 << 7 << 9 << 45 << "2010-03-07 09:45";
    QTest::newRow("24-hour clock") << 2026 << 12 << 31 << 23 << 5 << "2026-12-31 23:05";
    QTest::newRow("midnight") << 2024 << 2 << 29 << 0 << 0 << "2024-02-29 00:00";
}

void TestForm1::startUpTextsComeFromTheClock() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, dateTime);
    // The sixth field, the seconds, is 30 in every row but never appears in the expected text, so
    // the shown time drops the seconds instead of rounding them up.
    WindowFixture f({year, month, day, hour, minute, 30});

    QCOMPARE(f.Text("txtDatumtid"), dateTime);
    // The title is the fixed program name, thirty spaces, then only the date; dateTime.left(10)
    // takes "2010-03-07" from "2010-03-07 09:45".
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Läckage & provtryckningsaggregat Ver 1.0") +
                                        QString(30, QLatin1Char(' ')) + dateTime.left(10));
    // Opening the window does not touch the instrument.
    QVERIFY(f.trace.Lines().empty());
}

// Each row names one control and gives its text, whether it is visible once the form is shown, its
// tool tip, and its pixel geometry.
void TestForm1::controlsHaveTheirTextsAndVisibility_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QRect>("geometry");
    // The form keeps the twip positions of the original design: 15 twips to a pixel at 96 dpi.
    const auto row = [](const char* name, const char* text, bool shown, const char* tip,
                        QRect twips) {
        // Every twip value is divided by 15 with integer division; cmdAnslut's {7920, 3000, 1935,
        // 375} becomes the rectangle (528, 200, 129, 25).
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << shown
                            << QString::fromUtf8(tip)
                            << QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15,
                                     twips.height() / 15);
    };
    row("cmdAnslut", "Anslut instrument", true, "Ansluter instrumentet till PC'n",
        {7920, 3000, 1935, 375});
    // An empty tool tip in a row means the control must have no tool tip at all.
    row("cmdDatumTid", "Ställ tid och datum", true, "", {7920, 3600, 1935, 615});
    // Browsing, printing and erasing start hidden; the handler tests show them appearing after
    // Connect finds stored measurements.
    row("cmdRight", "Nästa mätning", false, "Bläddra framåt", {4560, 4440, 2400, 375});
    row("cmdLeft", "Föregående mätning", false, "Bläddra bakåt", {360, 4440, 2400, 405});
    row("cmdSkrivUt", "Skriv ut", false, "Skriver ut mätdata på stadndardskrivaren",
        {7920, 4440, 1935, 375});
    row("cmdEraseEEP", "Radera lagrade mätvärden", false, "", {7920, 5040, 1935, 615});
    row("cmdSend", "Sänd", true, "", {5520, 7920, 975, 375});
    row("cmdAvsluta", "Avsluta", true, "Avslutar programmet", {120, 7440, 975, 375});
    row("txtFastighet", "Fastighetsbeteckning", true, "", {1560, 120, 6495, 1335});
    // With no clock given, the fixture's window shows 2010-03-07 09:45 in the hidden date box, the
    // same reading as the first row of the clock test.
    row("txtDatumtid", "2010-03-07 09:45", false, "", {7440, 1800, 2175, 495});
    row("txtMeas_time", "", true, "", {3600, 1800, 2895, 420});
    row("txtDia", "", true, "", {1320, 2640, 1080, 420});
    row("txtTest", "", true, "", {1560, 6840, 4335, 855});
    row("lblMesNr", "Mätning nr", true, "", {240, 1920, 1215, 375});
    row("Label2", "av", true, "", {2160, 1920, 375, 255});
    row("lblDatTid", "Tidpunkt för mätning", true, "", {3600, 2280, 3255, 495});
    row("lblFastgighet", "Fastighets beteckning", true, "", {120, 480, 1335, 495});
    row("lblSidA", "Sida A ", true, "", {3360, 3120, 855, 255});
    row("lblSidB", "Sida B", true, "", {5160, 3120, 735, 375});
    row("lblDia", "Diameter ", true, "", {1320, 3120, 1095, 255});
    row("lblLangd", "Skorstenslängd", true, "", {0, 3960, 1815, 495});
    row("lblArea", "Skorstensarea", true, "", {1920, 3960, 1575, 375});
    row("lblFlode", "Läckflöde", true, "", {3960, 3960, 1215, 375});
    row("lblFlodesgrans", "Flödesgräns", true, "", {5760, 3960, 1335, 375});
    row("lblAnm", "Anmärkning", true, "", {120, 5280, 1215, 375});
    // The check box has no caption of its own; its accessible name is checked in the screen reader
    // test.
    row("chkDebug", "", true, "Se rådata från instrumentet och sänd komandon",
        {240, 6840, 255, 255});
}

void TestForm1::controlsHaveTheirTextsAndVisibility() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(QString, toolTip);
    QFETCH(QRect, geometry);
    WindowFixture f;
    f.form->show();
    // findChild searches every descendant by object name, and a null result fails the row before
    // any text is read.
    QWidget* control = f.form->findChild<QWidget*>(name);
    QVERIFY(control);

    QString actual;
    // Buttons, the check box included, and labels report their caption directly; any other control
    // is read through the fixture's Text helper, which takes the name as a C string.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        actual = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        actual = label->text();
    } else {
        actual = f.Text(name.toLatin1().constData());
    }
    QCOMPARE(actual, text);
    // Visibility is only meaningful because the form was shown first; a control on a hidden form
    // reports false whatever its own state.
    QCOMPARE(control->isVisible(), shown);
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(control->geometry(), geometry);
}

// The label column names the on-screen label that the box's accessible label relation must point
// to; an empty entry, as for txtAntal, chkDebug and the debug pane, means there must be no
// relation at all.
void TestForm1::textBoxesAreNamedForScreenReaders_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    const auto row = [](const char* box, const char* name, const char* label) {
        QTest::newRow(box) << QString::fromLatin1(box) << QString::fromUtf8(name)
                           << QString::fromLatin1(label);
    };
    row("txtFastighet", "Fastighetsbeteckning", "lblFastgighet");
    row("txtStega", "Mätning nr", "lblMesNr");
    row("txtAntal", "Antal mätningar", "");
    row("txtMeas_time", "Tidpunkt för mätning", "lblDatTid");
    row("txtDia", "Diameter", "lblDia");
    row("txtSidA", "Sida A", "lblSidA");
    row("txtSidB", "Sida B", "lblSidB");
    row("txtLangd", "Skorstenslängd", "lblLangd");
    row("txtArea", "Skorstensarea", "lblArea");
    row("txtFlode", "Läckflöde", "lblFlode");
    row("txtFlodesgrans", "Flödesgräns", "lblFlodesgrans");
    row("txtAnm", "Anmärkning", "lblAnm");
    row("chkDebug", "Visa felsökning", "");
    row("txtTest", "Felsökningslogg", "");
    row("txtSend", "Kommando till instrumentet", "");
}

void TestForm1::textBoxesAreNamedForScreenReaders() {
    QFETCH(QString, box);
    QFETCH(QString, name);
    QFETCH(QString, label);
    WindowFixture f;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(f.Control(box.toLatin1().constData()));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);

    // A screen reader also finds the label on screen through the box's label relation.
    QStringList labelledBy;
    // relations(QAccessible::Label) returns pairs of related interface and relation; only the
    // object name of each related interface is collected, so a second label also fails the
    // comparison.
    for (const auto& labelRelation : accessible->relations(QAccessible::Label)) {
        labelledBy << labelRelation.first->object()->objectName();
    }
    QCOMPARE(labelledBy, label.isEmpty() ? QStringList() : QStringList{label});
}

void TestForm1::colouredButtonsAndFonts() {
    WindowFixture f;
    f.form->show();
    // The client size is compared exactly, so any change that resizes the form fails here before
    // the colours are sampled.
    QCOMPARE(f.form->size(), QSize(674, 566));
    const auto colourAt = [&](const char* name) {
        auto* button = f.Control<QPushButton>(name);
        button->show();
        // The colour most of the button's face shows, text and frame aside.
        const QImage image = button->grab().toImage();
        QHash<QRgb, int> seen;
        for (int x = 0; x < image.width(); ++x) {
            ++seen[image.pixel(x, image.height() / 4) & 0xffffff];
        }
        // Dereferencing a QHash iterator gives the stored count, so max_element finds the colour
        // with the most pixels on that row, and key() returns that colour.
        return std::max_element(seen.cbegin(), seen.cend()).key();
    };
    QCOMPARE(colourAt("cmdAnslut"), 0xffff80u);
    QCOMPARE(colourAt("cmdRight"), 0x00ff00u);
    QCOMPARE(colourAt("cmdAvsluta"), 0xff0000u);

    // The measurement boxes use a bold 12-point face and their labels 9.75 points; both sizes are
    // compared exactly as doubles.
    const QFont measurement = f.Control("txtDia")->font();
    QVERIFY(measurement.bold());
    QCOMPARE(measurement.pointSizeF(), 12.0);
    QCOMPARE(f.Control("lblDia")->font().pointSizeF(), 9.75);
    QCOMPARE(f.Control("txtSend")->font().bold(), false);
    // The diameter box only shows a value read from the instrument, while the side boxes accept
    // typing.
    QVERIFY(f.Control<QLineEdit>("txtDia")->isReadOnly());
    QVERIFY(!f.Control<QLineEdit>("txtSidA")->isReadOnly());
    // Masking with AlignHCenter tests only the horizontal centring and leaves the vertical
    // alignment free.
    QCOMPARE(f.Control<QLineEdit>("txtArea")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

void TestForm1::debugCheckBoxShowsAndHidesThePane() {
    WindowFixture f;
    f.form->show();
    auto* debug = f.Control<QCheckBox>("chkDebug");
    // The pane starts on, so the first click must hide all three of its controls and the second
    // must bring them back; QVERIFY2 prints the name of any control that fails.
    QVERIFY(debug->isChecked());
    const char* pane[] = {"txtTest", "txtSend", "cmdSend"};
    for (const char* name : pane) {
        QVERIFY2(f.Control(name)->isVisible(), name);
    }
    QTest::mouseClick(debug, Qt::LeftButton);
    for (const char* name : pane) {
        QVERIFY2(!f.Control(name)->isVisible(), name);
    }
    QTest::mouseClick(debug, Qt::LeftButton);
    for (const char* name : pane) {
        QVERIFY2(f.Control(name)->isVisible(), name);
    }
}

void TestForm1::logLinesAndNumbers() {
    QPlainTextEdit box;
    DebugLog log(&box);
    log.Clear();
    // After Clear, each AppendStatus writes CRLF, its label, then the number in FormatNumber's
    // form, so the log opens with a bare line break; the sign column gives "Open =  0" but "Write
    // = -1".
    log.AppendStatus(QStringLiteral("Open = "), 0);
    log.AppendStatus(QStringLiteral("Write = "), -1);
    log.AppendStatus(QStringLiteral("Set Timeouts = "), 4);
    QCOMPARE(log.Text(), QStringLiteral("\r\nOpen =  0\r\nWrite = -1\r\nSet Timeouts =  4"));
    // The box holds the same lines with LF alone, because QPlainTextEdit keeps its text as
    // paragraphs.
    QCOMPARE(box.toPlainText(), QStringLiteral("\nOpen =  0\nWrite = -1\nSet Timeouts =  4"));

    // Set replaces the whole log, so unlike an append there is no leading line break.
    log.Set(QStringLiteral("Antal funna enheter = ") + FormatNumber(1));
    QCOMPARE(log.Text(), QStringLiteral("Antal funna enheter =  1"));
    // FormatNumber keeps a sign column: a space before zero and positive numbers, a minus sign
    // before negative ones, so that -32768 takes no extra space.
    QCOMPARE(FormatNumber(0), QStringLiteral(" 0"));
    QCOMPARE(FormatNumber(255), QStringLiteral(" 255"));
    QCOMPARE(FormatNumber(-32768), QStringLiteral("-32768"));
}

void TestForm1::logCutsAtNulAndContinuesAfterTheCut() {
    QPlainTextEdit box;
    DebugLog log(&box);
    log.Clear();
    QString reply = QStringLiteral("OK\r\n");
    // The reply carries three NULs, then leftover text.
    reply += QString(3, QChar(u'\0')) + QStringLiteral("stale");
    log.Append(QStringLiteral("Send Read = ") + reply);
    log.Append(QStringLiteral("next"));
    // Only the text before the first NUL is kept, so "stale" never reaches the log, and the next
    // Append still starts on a fresh line: "OK\r\n" followed by "\r\nnext".
    QCOMPARE(log.Text(), QStringLiteral("\r\nSend Read = OK\r\n\r\nnext"));
}

void TestForm1::logKeepsWhatTheOperatorTyped() {
    QPlainTextEdit box;
    DebugLog log(&box);
    log.Set(QStringLiteral("first"));
    // Typing into the box between calls becomes part of the log: Append continues from "first
    // note", not from "first".
    QTest::keyClicks(&box, QStringLiteral(" note"));
    log.Append(QStringLiteral("Write OK"));
    QCOMPARE(log.Text(), QStringLiteral("first note\r\nWrite OK"));
}

void TestForm1::tabOrderAndInitialFocus() {
    WindowFixture f;
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    // Focus is only given to an active window, so focusWidget is read only once the window is
    // reported active.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(QApplication::focusWidget(), f.Control("txtDia"));

    const QStringList expected = {"txtDia",      "txtSidA",      "txtSidB",        "txtLangd",
                                  "txtArea",     "txtFlode",     "txtFlodesgrans", "cmdAvsluta",
                                  "txtSend",     "cmdSend",      "txtStega",       "cmdAnslut",
                                  "cmdSkrivUt",  "chkDebug",     "cmdLeft",        "cmdRight",
                                  "cmdDatumTid", "txtFastighet", "txtTest",        "txtAnm",
                                  "cmdEraseEEP", "txtMeas_time", "txtAntal",       "txtDatumtid"};
    QStringList chain;
    // The walk starts at the first expected control and follows nextInFocusChain, stopping once it
    // has as many names as the expected list.
    QWidget* w = f.Control(expected.first().toLatin1().constData());
    while (chain.size() < expected.size()) {
        // Inner parts of a control (a text box's viewport) follow it in the chain.
        if (w->parentWidget() == f.form.get() && w->focusPolicy() != Qt::NoFocus) {
            chain << w->objectName();
        }
        w = w->nextInFocusChain();
    }
    QCOMPARE(chain, expected);
}

// QMessageBox takes its standard button texts from the installed translators; the & accelerator
// markers are removed before each comparison.
void TestForm1::standardButtonsReadSwedish() {
    SwedishTranslator swedish;
    QApplication::installTranslator(&swedish);
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nej"));
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
             QStringLiteral("Avbryt"));
    QApplication::removeTranslator(&swedish);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
