#pragma once
// The one message after a print: what did not reach the paper, what of the kept copy could not be
// saved and where it is instead, and, once, where the copies go.

#include "ProtocolArchive.h"
#include "ProtocolPrinter.h"

#include <QString>

struct PrintMessage {
    QString text;         // empty: nothing to say
    bool problem = false; // something was not done
};

PrintMessage MessageAfterPrint(print::PrintOutcome outcome, const archive::KeepResult* kept);
