// Each click handler of the real window, with real pauses (SystemPlatform) against the simulated
// instrument, timed from the click until the window has processed what the click left queued, and
// set against the sum of the pauses the instrument needs for that handler. Prints one line: the
// median overhead of each handler in ms and as a ratio of wall time to pauses.
//   bench_handlers [rounds]

#include "Commands.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Median.h"
#include "Module1.h"
#include "Platform.h"
#include "ProtocolPrinter.h"
#include "SampleRecords.h"
#include "SimInstrument.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class KeptPages final : public print::ProtocolPrinter {
public:
    print::PrintOutcome Print(const QList<print::PageLine>& page) override {
        pages.append(page);
        return print::PrintOutcome::Printed;
    }
    QList<QList<print::PageLine>> pages;
};

class AnswerYes final : public Dialogs {
public:
    bool ConfirmErase(QWidget* /*parent*/) override { return true; }
    void ShowPrintProblem(QWidget* /*parent*/, const QString& /*text*/) override {}
    void ShowPrintNote(QWidget* /*parent*/, const QString& /*text*/) override {}
};

struct Handler {
    const char* name;
    const char* button;
    int pausesMs;
};

// The pauses each handler needs, from the instrument's command set: a reply is collected after
// Module1's fixed wait.
std::vector<Handler> Handlers() {
    using namespace protocol;
    const int reply = Module1::ReadReplyPauseMs;
    return {
        {"Anslut", "cmdAnslut", PauseAfterCountMs + reply + PauseAfterConnectSelectionMs + reply},
        {"Nästa", "cmdRight", PauseAfterBrowseSelectionMs + reply},
        {"Föregående", "cmdLeft", PauseAfterBrowseSelectionMs + reply},
        {"Ställ klocka", "cmdDatumTid", PauseAfterClockMs + reply},
        {"Sänd", "cmdSend", reply},
        {"Skriv ut", "cmdSkrivUt", 0},
        {"Radera", "cmdEraseEEP", 0},
        {"Avsluta", "cmdAvsluta", PauseAfterQuitMs},
    };
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::map<std::string, std::vector<double>> wallMs;
    for (int round = 0; round < rounds; ++round) {
        SimInstrument instrument;
        SystemPlatform platform;
        instrument.SetRecords(sample::Records(platform.Now()));
        Module1 link(instrument, platform);
        KeptPages printer;
        AnswerYes dialogs;
        Form1 window(link, platform, printer, dialogs);
        window.show();
        QApplication::processEvents();
        window.findChild<QLineEdit*>(QStringLiteral("txtSend"))->setText(QStringLiteral("X"));

        for (const Handler& handler : Handlers()) {
            auto* button = window.findChild<QPushButton*>(QString::fromLatin1(handler.button));
            if (button == nullptr) {
                std::fprintf(stderr, "no button %s\n", handler.button);
                return 1;
            }
            const auto start = std::chrono::steady_clock::now();
            button->click();
            QApplication::processEvents();
            const auto end = std::chrono::steady_clock::now();
            wallMs[handler.name].push_back(
                std::chrono::duration<double, std::milli>(end - start).count());
        }
        if (!window.HasExited() || printer.pages.size() != 1 || window.MeasCount() <= 0) {
            std::fprintf(stderr, "the handlers did not run as expected\n");
            return 1;
        }
    }

    std::string line = "(c) handler overhead over the instrument's pauses (real pauses, simulated "
                       "instrument, median of " +
                       std::to_string(rounds) + "):";
    double worstOverhead = 0;
    double worstRatio = 0;
    for (const Handler& handler : Handlers()) {
        const double wall = Median(wallMs[handler.name]);
        const double overhead = wall - handler.pausesMs;
        worstOverhead = std::max(worstOverhead, overhead);
        char part[160];
        if (handler.pausesMs > 0) {
            const double ratio = wall / handler.pausesMs;
            worstRatio = std::max(worstRatio, ratio);
            std::snprintf(part, sizeof part, " %s %.1f ms over %d ms (ratio %.4f);", handler.name,
                          overhead, handler.pausesMs, ratio);
        } else {
            std::snprintf(part, sizeof part, " %s %.1f ms (no pause);", handler.name, overhead);
        }
        line += part;
    }
    char tail[160];
    std::snprintf(tail, sizeof tail, " worst %.1f ms, ratio %.4f (target < 10 ms, ratio <= 1.01)",
                  worstOverhead, worstRatio);
    line += tail;
    std::printf("%s\n", line.c_str());
    return 0;
}
