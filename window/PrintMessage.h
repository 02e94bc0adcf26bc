#pragma once
// The one message after a print: what did not reach the paper, what of the kept copy could not be
// saved and where it is instead, and, once, where the copies go. Also what the journal notes of
// the paper.

#include "ProtocolArchive.h"
#include "ProtocolPrinter.h"

#include <QString>

struct PrintMessage {
    QString text;         // empty: nothing to say
    bool problem = false; // something was not done
};

PrintMessage MessageAfterPrint(print::PrintOutcome outcome, const archive::KeepResult* kept);

// What the archive found at the start worth telling (rows kept aside that could not be read).
PrintMessage MessageAfterStart(const archive::KeepResult& flushed);

// The journal's "Utskrift" cell: "utskrivet på <skrivare>", "ingen skrivare", or the failure.
QString PaperNote(print::PrintOutcome outcome, const QString& printerName);
