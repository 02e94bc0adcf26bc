#include "ProtocolFileName.h"

#include <QRegularExpression>

namespace archive {
namespace {

const QString WithoutDesignation = QStringLiteral("utan fastighetsbeteckning");

QString FirstLineWithText(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    for (const QString& line : text.split(lineBreak)) {
        if (!line.trimmed().isEmpty()) {
            return line;
        }
    }
    return {};
}

// Characters Windows refuses in a name ("/" is Linux's only one) become hyphens, so that
// "Söder 1:23" reads "Söder 1-23"; control characters become spaces.
QString Replaced(const QString& text) {
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (refused.contains(c)) {
            name += QLatin1Char('-');
        } else if (c.category() == QChar::Other_Control) {
            name += QLatin1Char(' ');
        } else {
            name += c;
        }
    }
    return name.simplified();
}

// Cuts between characters, never inside a surrogate pair.
QString CutToBytes(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = static_cast<int>(text.mid(end, step).toUtf8().size());
        if (bytes + size > maxBytes) {
            break;
        }
        bytes += size;
        end += step;
    }
    return text.left(end);
}

// Windows drops trailing dots and spaces from a name, so a name ending in them is not kept as
// written.
QString WithoutTrailingDotsAndSpaces(QString text) {
    while (!text.isEmpty() &&
           (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' ')))) {
        text.chop(1);
    }
    return text;
}

} // namespace

QString ProtocolFileStem(const QDateTime& printedAt, const QString& designation,
                         const QString& pcName) {
    const QString prefix = printedAt.toString(QStringLiteral("yyyy-MM-dd HHmm ")); // 16 bytes
    const QString pc = pcName.isEmpty()
                           ? QString()
                           : QStringLiteral(", ") + CutToBytes(Replaced(pcName), MaxStemBytes / 4);
    QString name = WithoutTrailingDotsAndSpaces(Replaced(FirstLineWithText(designation)));
    name = WithoutTrailingDotsAndSpaces(
        CutToBytes(name, MaxStemBytes - static_cast<int>((prefix + pc).toUtf8().size())));
    return prefix + (name.isEmpty() ? WithoutDesignation : name) + pc;
}

QString ProtocolFileName(const QString& stem, int attempt) {
    return attempt <= 1 ? stem + QStringLiteral(".pdf")
                        : QStringLiteral("%1 (%2).pdf").arg(stem).arg(attempt);
}

} // namespace archive
