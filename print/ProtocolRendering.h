#pragma once
// Draws a composed protocol page on any paged paint device: a printer, or a PDF document. One
// drawing for both, so a kept PDF copy shows the page exactly as it went to paper.

#include "ProtocolPage.h"

#include <QByteArray>
#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace print {

// The print job's name and the PDF's title and creator.
inline const QString ProtocolDocumentName = QStringLiteral("lackprov");

// The sheet a page was drawn on: paper size, margins, orientation and the device's resolution.
struct PageGeometry {
    QPageLayout layout;
    int resolution = 0;
};

// A4 portrait with Qt's usual printer margins at 1200 dpi: the sheet where no printer told its own.
PageGeometry DefaultPageGeometry();

// Draws the lines from the top-left corner of the printable area on a painter that is active on
// the device; a text that runs past the bottom continues on a new sheet.
void DrawProtocolPage(QPainter& painter, QPagedPaintDevice& device, const QList<PageLine>& page);

// What a kept PDF says of itself: its title is the property designation (its lines joined); the
// program and its version are its creator. (Qt's PDF writer has no subject, and metadata of our
// own would disagree with the creation time it stamps, which an archival PDF must not.)
struct PdfInfo {
    QString title;
};
PdfInfo ProtocolPdfInfo(const ProtocolFields& fields);

// The page as an archival PDF document (PDF/A-1b, fonts embedded) on the given sheet; empty if it
// could not be drawn.
QByteArray ProtocolPdf(const QList<PageLine>& page, const PageGeometry& geometry,
                       const PdfInfo& info = {});

// Makes "Ariel", the face the protocol asks for, resolve to an installed Arial-like face.
void InstallFontSubstitutions();

} // namespace print
