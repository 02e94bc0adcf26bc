// The operator's manual covers every message the program can show: the texts of the time-stamp box
// and of every dialog are collected from the code that shows them, and each must stand in
// docs/bruksanvisning.md. A message with a filled-in part ("%1") is split there, and each fixed
// part must stand in the manual. The built page must hold every picture it shows, and its links
// inside the page must lead somewhere.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

namespace {

enum class Take {
    // Every string literal the operator can read: not an object name, a file path or a key.
    OperatorTexts,
    // Reasons put into a message ("mappen kunde inte skapas"): literals that start with two
    // lower-case words; the rest of such a file is no text for the operator.
    Reasons,
};

struct Source {
    const char* path;
    Take take;
};

// Where the program's messages are written. A new file that shows messages joins this list.
const Source MessageSources[] = {
    {"instrument/MeasurementDisplay.h", Take::OperatorTexts},
    {"window/Dialogs.cpp", Take::OperatorTexts},
    {"window/PrintMessage.cpp", Take::OperatorTexts},
    {"window/ArchiveDialog.cpp", Take::OperatorTexts},
    {"window/KeptProtocolList.cpp", Take::OperatorTexts},
    {"window/MeasurementListDialog.cpp", Take::OperatorTexts},
    {"window/WindowMenu.cpp", Take::OperatorTexts},
    {"window/WaitingProtocols.cpp", Take::OperatorTexts},
    {"instrument/MeasurementSurvey.h", Take::OperatorTexts},
    {"window/AboutDialog.cpp", Take::OperatorTexts},
    {"window/HelpFiles.cpp", Take::OperatorTexts},
    {"app/LinkBackend.cpp", Take::OperatorTexts},
    {"archive/ProtocolArchive.cpp", Take::Reasons},
    {"archive/Journal.cpp", Take::Reasons},
    {"archive/PendingRows.cpp", Take::Reasons},
    {"archive/DurableFile.cpp", Take::Reasons},
};

QString SourceDir() {
    return QStringLiteral(LACKPROV_TEST_SOURCE_DIR);
}

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QChar Unescape(QChar c) {
    switch (c.unicode()) {
    case 'n':
        return QLatin1Char('\n');
    case 't':
        return QLatin1Char('\t');
    case 'r':
        return QLatin1Char('\r');
    default:
        return c;
    }
}

// A literal given as an object's name or as what a screen reader says is never shown as such.
bool NamesOrDescribes(const QString& code, int literalStart) {
    static const QRegularExpression call(
        QStringLiteral("(setObjectName|setAccessibleName|setAccessibleDescription)\\(\\s*("
                       "QStringLiteral\\()?\\s*$"));
    return call.match(code.mid(std::max(0, literalStart - 80), std::min(literalStart, 80)))
        .hasMatch();
}

// The string literals of a C++ file, adjacent ones joined as the compiler joins them; comments,
// character literals, #include lines, object names and accessible texts are passed over.
QStringList StringLiterals(const QString& code) {
    QStringList literals;
    QString current;
    bool joinable = false; // only white space since the last literal
    int start = -1;        // where the current literal began
    int i = 0;
    const int n = code.size();
    auto flush = [&] {
        if (joinable && !NamesOrDescribes(code, start)) {
            literals.append(current);
        }
        current.clear();
        joinable = false;
        start = -1;
    };
    while (i < n) {
        const QChar c = code[i];
        if (c == QLatin1Char('/') && i + 1 < n && code[i + 1] == QLatin1Char('/')) {
            i = code.indexOf(QLatin1Char('\n'), i);
            i = i < 0 ? n : i;
        } else if (c == QLatin1Char('/') && i + 1 < n && code[i + 1] == QLatin1Char('*')) {
            i = code.indexOf(QStringLiteral("*/"), i + 2);
            i = i < 0 ? n : i + 2;
        } else if (c == QLatin1Char('#') && code.mid(i, 8) == QStringLiteral("#include")) {
            flush();
            i = code.indexOf(QLatin1Char('\n'), i);
            i = i < 0 ? n : i;
        } else if (c == QLatin1Char('\'')) {
            flush();
            for (++i; i < n && code[i] != QLatin1Char('\''); ++i) {
                i += code[i] == QLatin1Char('\\') ? 1 : 0;
            }
            ++i;
        } else if (c == QLatin1Char('"')) {
            start = start < 0 ? i : start;
            for (++i; i < n && code[i] != QLatin1Char('"'); ++i) {
                if (code[i] == QLatin1Char('\\') && i + 1 < n) {
                    current.append(Unescape(code[++i]));
                } else {
                    current.append(code[i]);
                }
            }
            ++i;
            joinable = true;
        } else if (c.isSpace()) {
            ++i;
        } else {
            flush();
            ++i;
        }
    }
    flush();
    return literals;
}

bool IsOperatorText(const QString& literal) {
    static const QRegularExpression objectName(
        QStringLiteral("^(lbl|cmd|chk|txt|act|tbl|edt|lst|prg)[A-Z]\\w*$"));
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z]+_\\w+$"));
    static const QRegularExpression pathOrKey(QStringLiteral("^\\S*[/\\\\.]\\S*$"));
    return literal.contains(QRegularExpression(QStringLiteral("\\p{L}"))) &&
           !objectName.match(literal).hasMatch() && !identifier.match(literal).hasMatch() &&
           !pathOrKey.match(literal).hasMatch();
}

bool IsReason(const QString& literal) {
    QString words = literal;
    words.remove(QRegularExpression(QStringLiteral("%\\d+")))
        .replace(QRegularExpression("\\s+"), QStringLiteral(" "));
    return QRegularExpression(QStringLiteral("^ ?\\p{Ll}+ \\p{Ll}+")).match(words).hasMatch();
}

// The fixed parts of a message, as the manual must hold them: split at "%1", without leading
// punctuation, accelerator marks or surrounding white space, and with white space as one space.
QStringList FixedParts(const QString& message) {
    QStringList parts;
    for (QString part : message.split(QRegularExpression(QStringLiteral("%\\d+")))) {
        part.remove(QLatin1Char('&'));
        part.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        part.remove(QRegularExpression(QStringLiteral("^[^\\p{L}\\p{N}]+")));
        part = part.trimmed();
        if (part.contains(QRegularExpression(QStringLiteral("\\p{L}")))) {
            parts.append(part);
        }
    }
    return parts;
}

QString Flattened(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private slots:
    void literalsAreReadAsTheCompilerReadsThem();
    void everyMessageIsInTheManual();
    void builtPageIsWhole();
};

void TestManual::literalsAreReadAsTheCompilerReadsThem() {
    const QString code =
        QStringLiteral("#include \"Foo.h\"\n"
                       "// \"not this\"\n"
                       "auto a = QStringLiteral(\"Mapp, och \"\n"
                       "                        \"så vidare \\\"x\\\"\"); /* \"nor this\" */\n"
                       "char q = '\"'; auto b = tr(\"två\"), c = f(\"tre\");\n");
    QCOMPARE(StringLiterals(code), (QStringList{QStringLiteral("Mapp, och så vidare \"x\""),
                                                QStringLiteral("två"), QStringLiteral("tre")}));
    QCOMPARE(FixedParts(QStringLiteral(" Den kunde inte läggas undan i %1 (%2): den skrivs.")),
             (QStringList{QStringLiteral("Den kunde inte läggas undan i"),
                          QStringLiteral("den skrivs.")}));
    QCOMPARE(FixedParts(QStringLiteral("&Ja")), QStringList{QStringLiteral("Ja")});
    QVERIFY(!IsOperatorText(QStringLiteral("cmdLicenser")));
    QVERIFY(!IsOperatorText(QStringLiteral("../share/doc/lackprov/copyright")));
    QVERIFY(IsOperatorText(QStringLiteral("Välj…")));
    QVERIFY(IsReason(QStringLiteral("mappen %1 kunde inte skapas")));
    QVERIFY(!IsReason(QStringLiteral("Tidpunkt för mätning")));
    QVERIFY(!IsReason(QStringLiteral("yyyy-MM-dd HH:mm")));
}

void TestManual::everyMessageIsInTheManual() {
    const QString manual =
        Flattened(ReadText(SourceDir() + QStringLiteral("/docs/bruksanvisning.md")));
    QVERIFY2(!manual.isEmpty(), "docs/bruksanvisning.md cannot be read");
    QStringList missing;
    int checked = 0;
    for (const Source& source : MessageSources) {
        const QString path = SourceDir() + QLatin1Char('/') + QString::fromLatin1(source.path);
        const QString code = ReadText(path);
        QVERIFY2(!code.isEmpty(), qPrintable(path + QStringLiteral(" cannot be read")));
        int fromThisFile = 0;
        for (const QString& literal : StringLiterals(code)) {
            const bool wanted =
                source.take == Take::OperatorTexts ? IsOperatorText(literal) : IsReason(literal);
            if (!wanted) {
                continue;
            }
            for (const QString& part : FixedParts(literal)) {
                ++fromThisFile;
                if (!manual.contains(part)) {
                    missing.append(
                        QStringLiteral("%1: \"%2\"").arg(QString::fromLatin1(source.path), part));
                }
            }
        }
        // A file on the list that yields nothing has lost its messages to another file.
        QVERIFY2(fromThisFile > 0, source.path);
        checked += fromThisFile;
    }
    // One line each, since a long failure message is cut.
    for (const QString& text : missing) {
        qWarning("the manual lacks %s", qPrintable(text));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the manual lacks:\n  ") +
                                           missing.join(QStringLiteral("\n  "))));
    qInfo("%d texts found in the manual", checked);
}

void TestManual::builtPageIsWhole() {
    const QString folder = QStringLiteral(LACKPROV_TEST_BINARY_DIR "/manual");
    const QString page = ReadText(folder + QStringLiteral("/bruksanvisning.html"));
    QVERIFY2(page.contains(QStringLiteral("<h1")), "the manual was not built");
    QVERIFY(page.contains(QStringLiteral("lang=\"sv\"")));
    QVERIFY(page.contains(QStringLiteral("version " LACKPROV_TEST_VERSION)));
    const QRegularExpression picture(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
    // The suites that take the pictures of the real windows, so every test run renews them.
    QString takers;
    for (const char* suite :
         {"/tests/window/tst_manualpictures.cpp", "/tests/archive/tst_archivelist.cpp"}) {
        takers += ReadText(SourceDir() + QString::fromLatin1(suite));
    }
    int pictures = 0;
    for (const QRegularExpressionMatch& match : picture.globalMatch(page)) {
        ++pictures;
        QVERIFY2(QFile::exists(folder + QLatin1Char('/') + match.captured(1)),
                 qPrintable(match.captured(1)));
        const QString name = match.captured(1).section(QLatin1Char('/'), -1);
        QVERIFY2(takers.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(name + QStringLiteral(" is taken by no test")));
    }
    QVERIFY(pictures > 0);
    // Every link inside the page leads to a heading: a renamed heading breaks none silently.
    const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    for (const QRegularExpressionMatch& match : link.globalMatch(page)) {
        QVERIFY2(page.contains(QStringLiteral("id=\"%1\"").arg(match.captured(1))),
                 qPrintable(match.captured(1)));
    }
    // Every picture the test run takes is shown somewhere.
    for (const QString& name :
         QDir(SourceDir() + QStringLiteral("/docs/bilder")).entryList({QStringLiteral("*.png")})) {
        QVERIFY2(page.contains(QStringLiteral("bilder/") + name), qPrintable(name));
    }
}

QTEST_APPLESS_MAIN(TestManual)
#include "tst_manual.moc"
