// A whole sequence of the operator's commands on the conversation with an instrument whose replies
// come from the input, with no widget: what the window would show is kept as texts, the way the
// window keeps it (MeasurementDisplay). The input is the command script, then the replies, each
// part ended by the byte 0x1F:
//   c Connect   n Next   p Previous   l Select 1 to 3 in turn (the list of all measurements)
//   t Set clock   s Send "X"   S Send "V"   e / E Erase, answered Ja / Nej
//   w Print     d tick or untick Debug   u unplug the device   r plug it back   x Exit
//   0..9 the operator waits that many quarter seconds before the next command
// Every write takes the next reply (none once they run out), the date-time line as well: what the
// instrument says to it comes on its own, when its delay says. A reply that starts with the byte
// 0x1E and one more byte D arrives D * 50 ms after its write (at most 12 s, past the ten seconds
// an answer is waited for), or never when D is 0xFF, and never ahead of an answer given before it.
// Then 0x1D and two bytes K and G split it: its first K bytes arrive first, the rest G * 40 ms
// later. The rest of the part is the reply. An instrument answers with one line: a reply ends at
// its first CR LF, if it has one. What it says to "X", the date-time line, "T", "Z" or free text is
// one whole line (no CR or LF before its end) shorter than a record, and only "X" is answered with
// a count reply: only a selection is answered with a measurement record.
// A button the window keeps hidden cannot be clicked, as for the operator. After every command
// the boxes hold only what may stand there; what is shown, and what Print prints, is the record
// the instrument sent in answer to this command's selection, or a message with every value box
// empty.

#include "BoxChecks.h"
#include "SessionFixture.h"

#include "Cp1252.h"
#include "MeasurementDisplay.h"
#include "ProtocolPage.h"
#include "Record.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

using fuzzcheck::Require;
using instrument::Exchange;
using instrument::MeasurementDisplay;
using instrument::ReplyKind;

namespace {

constexpr char PartEnd = '\x1F';
constexpr char DelayMark = '\x1E';
constexpr char SplitMark = '\x1D';
constexpr int DelayStepMs = 50;
constexpr int LongestDelayMs = 12'000;
constexpr unsigned char NeverArrives = 0xFF;
constexpr int SplitGapStepMs = 40;
constexpr int OperatorStepMs = 250;
constexpr std::size_t MaxCommands = 24;

struct ValueBox {
    const char* name;
    QString protocol::MeasurementTexts::*text;
    const char* unit;
    int decimals;
};
const ValueBox ValueBoxes[] = {
    {"txtDia", &protocol::MeasurementTexts::dia, " mm", 0},
    {"txtSidA", &protocol::MeasurementTexts::sidA, " mm", 0},
    {"txtSidB", &protocol::MeasurementTexts::sidB, " mm", 0},
    {"txtLangd", &protocol::MeasurementTexts::langd, " m", 1},
    {"txtArea", &protocol::MeasurementTexts::area, " m2", 2},
    {"txtFlode", &protocol::MeasurementTexts::flode, " l/s", 1},
    {"txtFlodesgrans", &protocol::MeasurementTexts::flodesgrans, " l/s", 2}};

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

// The window as the operator sees it: the shown measurement and which buttons can be clicked.
struct Window {
    MeasurementDisplay shown;
    bool browseButtons = false;
    bool debugPane = true;
};

void CheckBoxes(const MeasurementDisplay& shown) {
    for (const ValueBox& box : ValueBoxes) {
        fuzzcheck::RequireValueBox(box.name, shown.texts.*box.text, QString::fromLatin1(box.unit),
                                   box.decimals, u',');
    }
}

// selectionReplies: every byte the instrument sent in answer to this command's writes after
// the count, in order; the reply to the selection comes first.
void CheckShown(const MeasurementDisplay& after, const Exchange& exchange,
                const std::string& selectionReplies) {
    Require(exchange.selection.has_value(), "a selecting command gave no selection");
    if (exchange.selection->kind != ReplyKind::Measurement) {
        for (const ValueBox& box : ValueBoxes) {
            Require((after.texts.*box.text).isEmpty(), "value kept beside a message",
                    after.texts.*box.text);
        }
        return;
    }
    const std::string bytes = selectionReplies.substr(0, protocol::RecordLength);
    const QString answer = QString::fromStdU16String(cp1252::Decode(bytes));
    Require(protocol::IsRecord(answer), "measurement shown from bytes that are no record",
            after.texts.measTime);
    Require(after.texts == protocol::DecodeRecord(answer),
            "measurement shown that is not this command's answer", after.texts.measTime);
}

void CheckPrinted(const MeasurementDisplay& shown) {
    const print::ProtocolFields fields{
        QString(),        shown.texts.measTime, shown.texts.dia,
        shown.texts.sidA, shown.texts.sidB,     shown.texts.langd,
        shown.texts.area, shown.texts.flode,    shown.texts.flodesgrans,
        QString()};
    const QList<print::PageLine> page = print::ComposeProtocolPage(fields, QDate(2010, 3, 7));
    const auto printed = [&page](const QString& label) {
        for (const print::PageLine& line : page) {
            if (line.text.startsWith(label)) {
                return line.text.mid(label.size());
            }
        }
        return QStringLiteral("(label not printed)");
    };
    Require(printed(QStringLiteral("          Tidpunkt för mätning:     ")) ==
                shown.texts.measTime.trimmed(),
            "printed time stamp is not the one shown", shown.texts.measTime);
    Require(printed(QStringLiteral("          Läckflöde:                ")) ==
                shown.texts.flode.trimmed(),
            "printed leak flow is not the one shown", shown.texts.flode);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // Swedish settings, so the decimal comma is what the boxes must show.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = SplitParts(data, size);
    std::size_t nextReply = 1;

    SessionFixture f;
    f.instrument.SetRecords({});
    std::string selectionReplies;
    f.instrument.SetResponder([&](const std::string& command) {
        std::string reply = nextReply < parts.size() ? parts[nextReply++] : std::string();
        int delayMs = 0;
        if (reply.size() >= 2 && reply[0] == DelayMark) {
            const auto d = static_cast<unsigned char>(reply[1]);
            delayMs = d == NeverArrives ? -1 : std::min(d * DelayStepMs, LongestDelayMs);
            reply.erase(0, 2);
        }
        std::size_t splitAt = 0;
        int splitGapMs = 0;
        if (reply.size() >= 3 && reply[0] == SplitMark) {
            splitAt = static_cast<unsigned char>(reply[1]);
            splitGapMs = static_cast<unsigned char>(reply[2]) * SplitGapStepMs;
            reply.erase(0, 3);
        }
        if (const std::size_t end = reply.find("\r\n"); end != std::string::npos) {
            reply.resize(end + 2);
        }
        const bool selection =
            command.size() == 1 && ((command[0] >= '1' && command[0] <= '9') || command[0] == 'A');
        const bool count = command == "X";
        const auto decoded = [&reply] { return QString::fromStdU16String(cp1252::Decode(reply)); };
        if (!selection && protocol::IsRecord(decoded())) {
            reply[0] = '?';
        }
        if (!selection && !reply.empty()) {
            reply.erase(std::remove_if(reply.begin(), reply.end(),
                                       [](char c) { return c == '\r' || c == '\n'; }),
                        reply.end());
            // Short, as the instrument's own lines are: no part of one reads as a record.
            reply.resize(std::min<std::size_t>(reply.size(), protocol::RecordLength - 1));
            if (protocol::IsRecord(decoded())) {
                reply[0] = '?';
            }
            // Characters 3 and 4 hexadecimal in a line shorter than a record: a count reply,
            // which only "X" gets.
            if (!count && reply.size() >= 4 && reply.size() < protocol::RecordLength &&
                std::isxdigit(static_cast<unsigned char>(reply[2])) != 0 &&
                std::isxdigit(static_cast<unsigned char>(reply[3])) != 0) {
                reply[2] = '?';
            }
            reply += "\r\n";
        }
        f.instrument.SetAnswerDelay(delayMs);
        f.instrument.SetAnswerSplit(splitAt, splitGapMs);
        if (!count) {
            selectionReplies += reply;
        }
        return reply;
    });

    Window window;
    int listRow = 0;
    const std::string& script = parts.front();
    for (std::size_t i = 0; i < std::min(script.size(), MaxCommands); ++i) {
        const MeasurementDisplay before = window.shown;
        selectionReplies.clear();
        Exchange exchange;
        bool selects = false;
        switch (script[i]) {
        case 'c':
            exchange = f.session.Connect();
            selects = true;
            break;
        case 'n':
        case 'p':
            if (window.browseButtons) {
                exchange = script[i] == 'n' ? f.session.Next() : f.session.Previous();
                selects = true;
            }
            break;
        case 'l':
            if (window.browseButtons) {
                exchange = f.session.Select(listRow % 3 + 1);
                ++listRow;
                selects = true;
            }
            break;
        case 't':
            exchange = f.session.SetClock();
            break;
        case 's':
        case 'S':
            if (window.debugPane) {
                exchange = f.session.SendText(script[i] == 's' ? QStringLiteral("X")
                                                               : QStringLiteral("V"));
            }
            break;
        case 'e':
            if (window.browseButtons) {
                exchange = f.session.Erase();
            }
            break;
        case 'w':
            if (window.browseButtons) {
                CheckPrinted(window.shown);
            }
            break;
        case 'd':
            window.debugPane = !window.debugPane;
            break;
        case 'u':
            f.instrument.Unplug();
            break;
        case 'r':
            f.instrument.Replug();
            break;
        case 'x':
            f.session.Quit();
            return 0;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            f.platform.Sleep((script[i] - '0') * OperatorStepMs);
            break;
        default:
            break;
        }

        if (exchange.selection) {
            window.shown = instrument::ShowMeasurement(*exchange.selection);
            window.browseButtons |= instrument::MeasurementSelected(exchange.selection->kind);
        }
        CheckBoxes(window.shown);
        if (selects) {
            CheckShown(window.shown, exchange, selectionReplies);
        } else {
            Require(window.shown.texts == before.texts,
                    "display changed by a command that shows nothing", window.shown.texts.measTime);
        }
    }
    return 0;
}
