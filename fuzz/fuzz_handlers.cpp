// A whole sequence of clicks on a real Form1 against an instrument whose replies come from the
// input. The input is the click script, then the replies, each part ended by the byte 0x1F:
//   c Connect   n Next   p Previous   t Set clock   s Send   e / E Erase, answered Ja / Nej
//   w Print     d tick or untick Debug   u unplug the device   r plug it back   x Exit
// Each written command takes the next reply (none once they run out). A button that is hidden
// cannot be clicked, as for the operator. After every click the boxes hold only what may stand
// there, and a measurement shown was read in that click and comes from the bytes the instrument
// sent in answer to that click's selection: never from an earlier click, nor from the count reply.

#include "BoxChecks.h"
#include "WindowFixture.h"

#include "Cp1252.h"
#include "Record.h"

#include <QApplication>
#include <QCheckBox>
#include <QLocale>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using fuzzcheck::Require;

namespace {

constexpr char PartEnd = '\x1F';
constexpr std::size_t MaxClicks = 24;
const QString NoAnswerText = QStringLiteral("Inget svar från instrumentet");
const QString UnreadableAnswerText = QStringLiteral("Oläsligt svar från instrumentet");
const QString NoMeasurementsText = QStringLiteral("Inga lagrade mätvärden");

struct ValueBox {
    const char* name;
    const char* unit;
    int decimals;
};
const ValueBox ValueBoxes[] = {{"txtDia", " mm", 0},         {"txtSidA", " mm", 0},
                               {"txtSidB", " mm", 0},        {"txtLangd", " m", 1},
                               {"txtArea", " m2", 2},        {"txtFlode", " l/s", 1},
                               {"txtFlodesgrans", " l/s", 2}};

// Bytes still queued when a measurement is selected (an answer to "Z" that is never read, the
// part of a long reply beyond the 384 bytes one read takes, noise on the line) come out in front
// of the record the selection asks for; the window refuses them unless they look like a record
// themselves. While it does not discard them, a run can set
// LACKPROV_FUZZ_TOLERATE_LEFTOVERS=1 to check only that a shown record was read in its own click.
bool LeftoversTolerated() {
    static const char* const value = std::getenv("LACKPROV_FUZZ_TOLERATE_LEFTOVERS");
    static const bool tolerated = value != nullptr && *value != '\0' && *value != '0';
    return tolerated;
}

std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == static_cast<std::uint8_t>(PartEnd)) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    return parts;
}

bool Clickable(const WindowFixture& f, const char* name) {
    return !f.Control<QWidget>(name)->isHidden();
}

void CheckBoxes(const WindowFixture& f) {
    for (const ValueBox& box : ValueBoxes) {
        fuzzcheck::RequireValueBox(box.name, f.Text(box.name), QString::fromLatin1(box.unit),
                                   box.decimals, u',');
    }
}

void CheckShownMeasurement(const WindowFixture& f, const std::string& selectionReplies) {
    const QString shown = f.Text("txtMeas_time");
    if (shown == NoAnswerText || shown == UnreadableAnswerText) {
        for (const ValueBox& box : ValueBoxes) {
            Require(f.Text(box.name).isEmpty(), "value kept after no answer", f.Text(box.name));
        }
        return;
    }
    if (shown == NoMeasurementsText) {
        return;
    }
    // Read in this click: a whole record's worth of new bytes at the front of the buffer.
    Require(f.link.BytesReturned() >= protocol::RecordLength &&
                shown == protocol::TimeStampText(f.form->LastReply()),
            "measurement shown that this click did not read", shown);
    if (!LeftoversTolerated()) {
        const QString fresh =
            QString::fromStdU16String(cp1252::Decode(selectionReplies.substr(0, 10)));
        Require(selectionReplies.size() >= 10 && shown == protocol::TimeStampText(fresh),
                "measurement shown from bytes that do not answer this click", shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Swedish settings, so the decimal comma is what the boxes must show.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = SplitParts(data, size);
    std::size_t nextReply = 1;

    WindowFixture f;
    f.instrument.SetRecords({});
    std::string selectionReplies; // what the instrument sent to this click's non-count commands
    f.instrument.SetResponder([&](const std::string& command) {
        std::string reply = nextReply < parts.size() ? parts[nextReply++] : std::string();
        if (command != "X") {
            selectionReplies += reply;
        }
        return reply;
    });

    const std::string& script = parts.front();
    for (std::size_t i = 0; i < std::min(script.size(), MaxClicks) && !f.form->HasExited(); ++i) {
        const QString shownBefore = f.Text("txtMeas_time");
        selectionReplies.clear();
        bool showsMeasurement = false;
        switch (script[i]) {
        case 'c':
            f.Click("cmdAnslut");
            showsMeasurement = true;
            break;
        case 'n':
        case 'p': {
            const char* button = script[i] == 'n' ? "cmdRight" : "cmdLeft";
            if (Clickable(f, button)) {
                f.Click(button);
                showsMeasurement = true;
            }
            break;
        }
        case 't':
            f.Click("cmdDatumTid");
            break;
        case 's':
            if (Clickable(f, "cmdSend")) {
                f.Click("cmdSend");
            }
            break;
        case 'e':
        case 'E':
            if (Clickable(f, "cmdEraseEEP")) {
                f.dialogs.eraseAnswer = script[i] == 'e';
                f.Click("cmdEraseEEP");
            }
            break;
        case 'w':
            if (Clickable(f, "cmdSkrivUt")) {
                f.Click("cmdSkrivUt");
                Require(!f.printer.pages.isEmpty(), "print click printed nothing");
            }
            break;
        case 'd':
            f.Control<QCheckBox>("chkDebug")->toggle();
            break;
        case 'u':
            f.instrument.Unplug();
            break;
        case 'r':
            f.instrument.Replug();
            break;
        case 'x':
            f.form->close();
            Require(f.form->HasExited(), "exit did not run");
            break;
        default:
            break;
        }

        CheckBoxes(f);
        if (showsMeasurement) {
            CheckShownMeasurement(f, selectionReplies);
        } else {
            Require(f.Text("txtMeas_time") == shownBefore,
                    "time stamp changed by a click that shows nothing", f.Text("txtMeas_time"));
        }
    }
    return 0;
}
