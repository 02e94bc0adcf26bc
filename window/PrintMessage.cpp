#include "PrintMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString DamagedRowsText(const QStringList& kept) {
    QStringList names;
    for (const QString& path : kept) {
        names.append(Native(path));
    }
    return QStringLiteral("Undanlagda protokoll som ännu inte sparats i arkivet kunde inte läsas. "
                          "De har sparats som %1; kontakta den som sköter datorn.")
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace

QString PaperNote(print::PrintOutcome outcome, const QString& printerName) {
    switch (outcome) {
    case print::PrintOutcome::Printed:
        return printerName.isEmpty() ? QStringLiteral("utskrivet")
                                     : QStringLiteral("utskrivet på %1").arg(printerName);
    case print::PrintOutcome::NoDefaultPrinter:
        return QStringLiteral("ingen skrivare");
    case print::PrintOutcome::JobFailed:
        break;
    }
    return printerName.isEmpty()
               ? QStringLiteral("utskriften kunde inte startas")
               : QStringLiteral("utskriften kunde inte startas på %1").arg(printerName);
}

PrintMessage MessageAfterStart(const archive::KeepResult& flushed) {
    if (flushed.damagedRows.isEmpty()) {
        return {};
    }
    return {DamagedRowsText(flushed.damagedRows), true};
}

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
    // Nothing reached the folder: the PDF waits with its row.
    const bool allWaits =
        !kept->journalError.isEmpty() && kept->pdfPath.isEmpty() && kept->pdfError.isEmpty();
    if (!kept->journalError.isEmpty()) {
        QString text =
            allWaits
                ? QStringLiteral("PDF-kopian och raden för protokollet kunde inte "
                                 "sparas i %1: %2.")
                      .arg(Native(QFileInfo(kept->journalPath).absolutePath()), kept->journalError)
                : QStringLiteral("Raden för protokollet kunde inte skrivas i %1: %2.")
                      .arg(Native(kept->journalPath), kept->journalError);
        if (allWaits && kept->pendingError.isEmpty()) {
            text += QStringLiteral(" Protokollet har lagts undan i %1 och sparas vid nästa "
                                   "utskrift eller nästa start.")
                        .arg(Native(kept->pendingStore));
        } else if (kept->pendingError.isEmpty()) {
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
    if (!kept->passedOverJournal.isEmpty()) {
        problems.append(QStringLiteral("Journalen %1 har sparats med andra kolumner eller en annan "
                                       "teckenkodning än programmet skriver (troligen av ett "
                                       "kalkylprogram). Den lämnas som den är, och nya rader "
                                       "skrivs i stället i %2.")
                            .arg(Native(kept->passedOverJournal), Native(kept->journalPath)));
    }
    if (!kept->damagedRows.isEmpty()) {
        problems.append(DamagedRowsText(kept->damagedRows));
    }
    QStringList paragraphs = problems;
    if (kept->firstCopy) {
        if (problems.isEmpty()) {
            paragraphs.append(QStringLiteral("En PDF-kopia av protokollet sparades i %1, och en "
                                             "rad i %2.")
                                  .arg(Native(kept->pdfPath), Native(kept->journalPath)));
        }
        // Not "only on this PC": the folder may be a share or synced.
        paragraphs.append(QStringLiteral("Så sparas en kopia av varje protokoll som skrivs ut, i "
                                         "den mappen (synkas eller delas mappen, finns kopian "
                                         "också där). Om kopior ska sparas, och i vilken mapp, "
                                         "väljer du under Meny, Protokollarkiv… (Ctrl+J), på "
                                         "fliken Inställningar."));
    }
    return {paragraphs.join(QStringLiteral("\n\n")), !problems.isEmpty()};
}
