#include "ProtocolArchive.h"

#include "AtomicFile.h"
#include "Journal.h"
#include "ProtocolFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace archive {
namespace {

QString OnOneLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return QString(text).replace(lineBreak, QStringLiteral(" "));
}

// As the protocol prints them: without the leading spaces the boxes may hold.
QString Shown(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    return OnOneLine(text.mid(first));
}

} // namespace

ProtocolArchive::ProtocolArchive(QSettings& settings, const QString& pendingStore)
    : settings_(settings), pending_(pendingStore) {}

QStringList ProtocolArchive::RowFields(const PrintedProtocol& protocol, const QString& pdfName) {
    const print::ProtocolFields& f = protocol.fields;
    return {protocol.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            Shown(f.measTime),
            OnOneLine(f.fastighet).trimmed(),
            Shown(f.dia),
            Shown(f.sidA),
            Shown(f.sidB),
            Shown(f.langd),
            Shown(f.area),
            Shown(f.flode),
            Shown(f.flodesgrans),
            OnOneLine(f.anm).trimmed(),
            pdfName};
}

KeepResult ProtocolArchive::Keep(const PrintedProtocol& protocol) {
    KeepResult result;
    if (!settings_.KeepCopies()) {
        FlushPending();
        return result;
    }
    result.active = true;
    const QString folder = settings_.Folder();
    result.pdfFolder = QDir(folder).filePath(QString::number(protocol.printedAt.date().year()));

    const QByteArray pdf = print::ProtocolPdf(protocol.page, protocol.geometry);
    if (pdf.isEmpty()) {
        result.pdfError = QStringLiteral("sidan kunde inte ritas som PDF");
    } else if (!QDir().mkpath(result.pdfFolder)) {
        result.pdfError = QStringLiteral("mappen kunde inte skapas");
    } else {
        const QString stem = ProtocolFileStem(protocol.printedAt, protocol.fields.fastighet);
        const WriteResult written = WriteNewFile(
            result.pdfFolder, [&](int attempt) { return ProtocolFileName(stem, attempt); }, pdf);
        result.pdfPath = written.path;
        result.pdfError = written.error;
    }

    result.journalPath = QDir(folder).filePath(JournalFileName);
    pending_.Add(result.journalPath,
                 JournalLine(RowFields(protocol, QFileInfo(result.pdfPath).fileName())));
    result.journalError = pending_.Flush().value(result.journalPath);
    if (!result.journalError.isEmpty()) {
        result.pendingStore = pending_.StorePath();
        result.pendingError = pending_.StoreError();
    }

    if (!result.pdfPath.isEmpty() && !settings_.FirstCopyNoted()) {
        result.firstCopy = true;
        settings_.SetFirstCopyNoted();
    }
    return result;
}

void ProtocolArchive::FlushPending() {
    pending_.Flush();
}

} // namespace archive
