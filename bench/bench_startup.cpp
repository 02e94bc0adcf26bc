// Start-up to the first painted window and peak resident memory of the program against an empty
// Qt Widgets window, started side by side in this run, in turn, each the same number of times
// after one warm-up start. The empty window paints no text, so it never starts the font system;
// the same window with one line of text is measured too, to tell that share from the program's
// own. Prints two lines of medians and their ratios.
//   bench_startup <program> <empty-window program> [starts]

#include "Median.h"
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Start {
    double startupMs = 0;
    double peakMiB = 0;
};

bool RunOnce(const QString& program, const QStringList& arguments, Start& result) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
        return false;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 3 && fields[0] == "FIRST_PAINT") {
            const long long paintedNs = fields[1].toLongLong();
            const long long startedNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(started).count();
            result.startupMs = static_cast<double>(paintedNs - startedNs) / 1e6;
            result.peakMiB = fields[2].toDouble() / 1024.0;
            return true;
        }
    }
    std::fprintf(stderr, "%s reported no first paint\n", qPrintable(program));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_startup <program> <empty-window program> [starts]\n");
        return 2;
    }
    const QString program = args[1];
    const QString empty = args[2];
    const int starts = args.size() > 3 ? std::max(1, args[3].toInt()) : 9;

    struct Contestant {
        QString program;
        QStringList arguments;
        std::vector<double> ms;
        std::vector<double> mib;
    };
    std::vector<Contestant> contestants{
        {program, {}, {}, {}},
        {empty, {}, {}, {}},
        {empty, {QStringLiteral("--text")}, {}, {}},
    };
    for (Contestant& c : contestants) {
        Start warmUp;
        if (!RunOnce(c.program, c.arguments, warmUp)) {
            return 1;
        }
    }
    for (int i = 0; i < starts; ++i) {
        // A different one goes first each round, so none always follows the same other's exit.
        for (std::size_t turn = 0; turn < contestants.size(); ++turn) {
            Contestant& c = contestants[(turn + static_cast<std::size_t>(i)) % contestants.size()];
            Start start;
            if (!RunOnce(c.program, c.arguments, start)) {
                return 1;
            }
            c.ms.push_back(start.startupMs);
            c.mib.push_back(start.peakMiB);
        }
    }
    const double msProgram = Median(contestants[0].ms);
    const double msEmpty = Median(contestants[1].ms);
    const double msText = Median(contestants[2].ms);
    const double mibProgram = Median(contestants[0].mib);
    const double mibEmpty = Median(contestants[1].mib);
    const double mibText = Median(contestants[2].mib);
    std::printf("(a) start-up to first painted window (offscreen, median of %d): lackprov %.1f ms, "
                "empty Qt window %.1f ms, ratio %.2f (target <= 1.15); empty window with one "
                "text line %.1f ms, ratio %.2f\n",
                starts, msProgram, msEmpty, msProgram / msEmpty, msText, msProgram / msText);
    std::printf("(b) peak resident memory at first paint (median of %d): lackprov %.1f MiB, empty "
                "Qt window %.1f MiB, ratio %.2f (target <= 1.15); empty window with one text line "
                "%.1f MiB, ratio %.2f\n",
                starts, mibProgram, mibEmpty, mibProgram / mibEmpty, mibText, mibProgram / mibText);
    return 0;
}
