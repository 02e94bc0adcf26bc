#include "Cp1252.h"

#include <QtTest>

class Cp1252Test : public QObject {
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void everyByteSurvivesARoundTrip();
    void agreesWithQtOnTheDefinedBytes();
};

void Cp1252Test::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("X1A\r\n") << QByteArray("X1A\r\n");
    QTest::newRow("swedish") << QStringLiteral("åäöÅÄÖé")
                             << QByteArray("\xE5\xE4\xF6\xC5\xC4\xD6\xE9");
    QTest::newRow("high range") << QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
                                << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
                                              "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E"
                                              "\x9F");
    QTest::newRow("undefined bytes as C1") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")
                                           << QByteArray("\x81\x8D\x8F\x90\x9D");
    QTest::newRow("C1 the code page redefines")
        << QString::fromUtf16(u"\u0080\u0082\u009F") << QByteArray("???");
    QTest::newRow("outside") << QStringLiteral("Ωł中") << QByteArray("???");
    QTest::newRow("surrogate pair is one character")
        << QString::fromUtf8("\U0001F600\U0001F601") << QByteArray("??");
    QTest::newRow("lone surrogate") << QString::fromUtf16(u"a\xD800"
                                                          u"b")
                                    << QByteArray("a?b");
    QTest::newRow("NUL kept") << QString::fromUtf16(u"a\0b", 3) << QByteArray("a\0b", 3);
}

void Cp1252Test::encodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(cp1252::Encode(text.toStdU16String())), bytes);
}

void Cp1252Test::everyByteSurvivesARoundTrip() {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::u16string text = cp1252::Decode(all);
    QCOMPARE(text.size(), all.size());
    QCOMPARE(QByteArray::fromStdString(cp1252::Encode(text)), QByteArray::fromStdString(all));
}

void Cp1252Test::agreesWithQtOnTheDefinedBytes() {
    // An independent table: Qt's own Windows-1252 decoder, where it knows the code page.
    auto decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid()) {
        QSKIP("this Qt has no Windows-1252 decoder");
    }
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            continue;
        }
        const char byte = static_cast<char>(b);
        const QString expected = decoder.decode(QByteArrayView(&byte, 1));
        QCOMPARE(QString::fromStdU16String(cp1252::Decode(std::string(1, byte))), expected);
    }
}

QTEST_APPLESS_MAIN(Cp1252Test)
#include "tst_cp1252.moc"
