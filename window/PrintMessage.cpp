#include "PrintMessage.h"

#include <QDir>
#include <QStringList>

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString WhereToChangeIt() {
#ifdef Q_OS_WIN
    return QStringLiteral("Mapp, och om kopior ska sparas, väljs under Protokollarkiv… i "
                          "fönstrets systemmeny (Alt+Mellanslag) eller när du högerklickar i "
                          "fönstret.");
#else
    return QStringLiteral("Mapp, och om kopior ska sparas, väljs under Protokollarkiv… när du "
                          "högerklickar i fönstret.");
#endif
}

} // namespace

PrintMessage MessageAfterPrint(print::PrintOutcome outcome, const archive::KeepResult* kept) {
    QStringList problems;
    switch (outcome) {
    case print::PrintOutcome::Printed:
        break;
    case print::PrintOutcome::NoDefaultPrinter:
        problems.append(
            QStringLiteral("Ingen standardskrivare är vald. Protokollet skrevs inte ut."));
        break;
    case print::PrintOutcome::JobFailed:
        problems.append(
            QStringLiteral("Utskriften kunde inte startas. Protokollet skrevs inte ut."));
        break;
    }
    if (kept == nullptr || !kept->active) {
        return {problems.join(QStringLiteral("\n\n")), !problems.isEmpty()};
    }
    if (outcome != print::PrintOutcome::Printed && !kept->pdfPath.isEmpty()) {
        problems.last() +=
            QStringLiteral(" En PDF-kopia sparades i %1 och kan skrivas ut därifrån.")
                .arg(Native(kept->pdfPath));
    }
    if (!kept->pdfError.isEmpty()) {
        problems.append(QStringLiteral("PDF-kopian kunde inte sparas i %1: %2.")
                            .arg(Native(kept->pdfFolder), kept->pdfError));
    }
    if (!kept->journalError.isEmpty()) {
        QString text = QStringLiteral("Raden för protokollet kunde inte skrivas i %1: %2.")
                           .arg(Native(kept->journalPath), kept->journalError);
        if (kept->pendingError.isEmpty()) {
            text += QStringLiteral(" Den har lagts undan i %1 och skrivs vid nästa utskrift "
                                   "eller nästa start.")
                        .arg(Native(kept->pendingStore));
        } else {
            text += QStringLiteral(" Den kunde inte heller läggas undan i %1 (%2): den skrivs vid "
                                   "nästa utskrift, men går förlorad om programmet avslutas "
                                   "före det.")
                        .arg(Native(kept->pendingStore), kept->pendingError);
        }
        problems.append(text);
    }
    QStringList paragraphs = problems;
    if (kept->firstCopy) {
        if (problems.isEmpty()) {
            paragraphs.append(QStringLiteral("En PDF-kopia av protokollet sparades i %1, och en "
                                             "rad i %2.")
                                  .arg(Native(kept->pdfPath), Native(kept->journalPath)));
        }
        paragraphs.append(QStringLiteral("Så sparas en kopia av varje protokoll som skrivs ut, "
                                         "bara på den här datorn. ") +
                          WhereToChangeIt());
    }
    return {paragraphs.join(QStringLiteral("\n\n")), !problems.isEmpty()};
}
