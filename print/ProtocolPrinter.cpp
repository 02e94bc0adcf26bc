#include "ProtocolPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace print {

PrintOutcome DefaultPrinter::Print(const QList<PageLine>& page) {
    InstallFontSubstitutions();
    // Without this check Qt would quietly pick some other queue, or none, and the operator
    // would wait for a protocol that never comes.
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    name_ = target.printerName();
    if (target.isNull()) {
        geometry_ = DefaultPageGeometry();
        return PrintOutcome::NoDefaultPrinter;
    }
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setDocName(ProtocolDocumentName);
    printer.setCreator(ProtocolDocumentName);
    geometry_ = {printer.pageLayout(), printer.resolution()};

    QPainter painter;
    if (!painter.begin(&printer)) {
        return PrintOutcome::JobFailed;
    }
    DrawProtocolPage(painter, printer, page);
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::JobFailed;
}

} // namespace print
