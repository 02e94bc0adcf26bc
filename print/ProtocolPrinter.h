#pragma once
// Sends a composed protocol page to a printer. The window holds it through this interface so that
// tests can print to a private CUPS queue or look at the page without one.

#include "ProtocolPage.h"
#include "ProtocolRendering.h"

namespace print {

enum class PrintOutcome {
    Printed,
    NoDefaultPrinter,
    JobFailed,
};

class ProtocolPrinter {
public:
    virtual ~ProtocolPrinter() = default;
    virtual PrintOutcome Print(const QList<PageLine>& page) = 0;
    // The sheet the last page was drawn on, so that a copy can be drawn the same way.
    virtual PageGeometry Geometry() const { return DefaultPageGeometry(); }
    // The printer the last page went to, as the system names it; empty when none.
    virtual QString Name() const { return {}; }
};

// Prints on the system's default printer with QPainter on a QPrinter, one page, one job.
class DefaultPrinter final : public ProtocolPrinter {
public:
    PrintOutcome Print(const QList<PageLine>& page) override;
    PageGeometry Geometry() const override { return geometry_; }
    QString Name() const override { return name_; }

private:
    PageGeometry geometry_ = DefaultPageGeometry();
    QString name_;
};

} // namespace print
