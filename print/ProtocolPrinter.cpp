#include "ProtocolPrinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace print {
namespace {

const QString DocumentName = QStringLiteral("lackprov");

// A multi-line box may hand over CR LF, LF or Qt's own separators; each one starts a new line.
QStringList SplitAtLineBreaks(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return text.split(lineBreak);
}

class PageWriter {
public:
    PageWriter(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer) {}

    void Write(const PageLine& line) {
        QFont font(ProtocolFontFamily);
        font.setPointSize(line.pointSize);
        painter_.setFont(font);
        const QFontMetricsF metrics(font, &printer_);
        for (const QString& part : SplitAtLineBreaks(line.text)) {
            WriteOne(part, metrics);
        }
    }

private:
    // A long property or remark text must not run off the sheet unseen: it continues overleaf.
    void WriteOne(const QString& text, const QFontMetricsF& metrics) {
        // Empty lines past the bottom only move the position, so they never start a blank sheet.
        if (!text.isEmpty()) {
            if (y_ > 0 && y_ + metrics.height() > painter_.viewport().height()) {
                printer_.newPage();
                y_ = 0;
            }
            painter_.drawText(QPointF(0, y_ + metrics.ascent()), text);
        }
        y_ += metrics.lineSpacing();
    }

    QPainter& painter_;
    QPrinter& printer_;
    qreal y_ = 0;
};

} // namespace

PrintOutcome DefaultPrinter::Print(const QList<PageLine>& page) {
    InstallFontSubstitutions();
    // Without this check Qt would quietly pick some other queue, or none, and the operator
    // would wait for a protocol that never comes.
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        return PrintOutcome::NoDefaultPrinter;
    }
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setDocName(DocumentName);
    printer.setCreator(DocumentName);

    QPainter painter;
    if (!painter.begin(&printer)) {
        return PrintOutcome::JobFailed;
    }
    PageWriter writer(painter, printer);
    for (const PageLine& line : page) {
        writer.Write(line);
    }
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::JobFailed;
}

void InstallFontSubstitutions() {
    const QStringList wanted{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    const QStringList present = QFont::substitutes(ProtocolFontFamily);
    QStringList missing;
    for (const QString& family : wanted) {
        if (!present.contains(family, Qt::CaseInsensitive)) {
            missing.append(family);
        }
    }
    if (!missing.isEmpty()) {
        QFont::insertSubstitutions(ProtocolFontFamily, missing);
    }
}

} // namespace print
