#include "ProtocolRendering.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace print {
namespace {

// A multi-line box may hand over CR LF, LF or Qt's own separators; each one starts a new line.
QStringList SplitAtLineBreaks(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return text.split(lineBreak);
}

class PageWriter {
public:
    PageWriter(QPainter& painter, QPagedPaintDevice& device) : painter_(painter), device_(device) {}

    void Write(const PageLine& line) {
        QFont font(ProtocolFontFamily);
        font.setPointSize(line.pointSize);
        painter_.setFont(font);
        const QFontMetricsF metrics(font, &device_);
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
                device_.newPage();
                y_ = 0;
            }
            painter_.drawText(QPointF(0, y_ + metrics.ascent()), text);
        }
        y_ += metrics.lineSpacing();
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    qreal y_ = 0;
};

} // namespace

PageGeometry DefaultPageGeometry() {
    return {QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                        QPageLayout::Millimeter),
            1200};
}

void DrawProtocolPage(QPainter& painter, QPagedPaintDevice& device, const QList<PageLine>& page) {
    PageWriter writer(painter, device);
    for (const PageLine& line : page) {
        writer.Write(line);
    }
}

PdfInfo ProtocolPdfInfo(const ProtocolFields& fields) {
    QStringList lines;
    for (const QString& line : SplitAtLineBreaks(fields.fastighet)) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line.trimmed());
        }
    }
    return {lines.isEmpty() ? QStringLiteral("Protokoll för läckagemätning")
                            : lines.join(QStringLiteral(", "))};
}

QByteArray ProtocolPdf(const QList<PageLine>& page, const PageGeometry& geometry,
                       const PdfInfo& info) {
    InstallFontSubstitutions();
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        // An archival document: every font embedded, and the document's description in the
        // form such readers expect. Qt stamps the creation time itself.
        pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        pdf.setCreator(ProtocolDocumentName + QLatin1Char(' ') +
                       QStringLiteral(LACKPROV_VERSION_TEXT));
        pdf.setTitle(info.title.isEmpty() ? ProtocolDocumentName : info.title);
        pdf.setResolution(geometry.resolution > 0 ? geometry.resolution
                                                  : DefaultPageGeometry().resolution);
        pdf.setPageLayout(geometry.layout.isValid() ? geometry.layout
                                                    : DefaultPageGeometry().layout);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return {};
        }
        DrawProtocolPage(painter, pdf, page);
        if (!painter.end()) {
            return {};
        }
    }
    return document;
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
