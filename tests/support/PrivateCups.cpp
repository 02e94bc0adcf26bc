/*
 * Runs a private CUPS scheduler inside a temporary directory for tests. The constructor makes the
 * directory and points CUPS_SERVER, HOME, PRINTER and LPDEST at it or away from any user setting.
 * That way every tool started through RunTool, which inherits that environment, talks to this
 * scheduler alone. Start must come first: it writes the two configuration files, launches cupsd
 * and polls until it answers. After that, AddPdfQueue and MakeDefault set up queues, and the wait
 * and listing methods inspect jobs and spool files. The destructor stops the scheduler.
 */
#include "PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// cupsd, lpadmin and lpstat often sit in sbin directories that are not on an ordinary user's PATH,
// so these are searched second.
const QStringList SbinDirs{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
// One bound serves three waits: starting a tool, a tool finishing, and the scheduler's first
// answer in Start.
constexpr int ToolTimeoutMs = 30000;

// Returns an empty string when neither PATH nor the sbin directories hold cupsd; Installed relies
// on that empty result.
QString FindCupsd() {
    QString found = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(QStringLiteral("cupsd"), SbinDirs);
    }
    return found;
}

// When the tool is not found, its bare name is returned, so the start in RunTool fails and reports
// "did not start" rather than running something else.
QString FindTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(name, SbinDirs);
    }
    return found.isEmpty() ? name : found;
}

// Truncates any earlier content and succeeds only when every byte of the UTF-8 encoding was
// written.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// Returns an empty string on success, otherwise a message for the test to show. Standard output is
// stored before the exit check, so a caller also gets it when the tool fails.
QString RunTool(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(FindTool(program), arguments);
    if (!process.waitForStarted(ToolTimeoutMs)) {
        return program + QStringLiteral(" did not start: ") + process.errorString();
    }
    if (!process.waitForFinished(ToolTimeoutMs)) {
        // A tool that hangs is killed and then reaped before the message is returned.
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish in time");
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (output != nullptr) {
        *output = out;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("%1 %2 failed (%3): %4")
            .arg(program, arguments.join(QLatin1Char(' ')))
            .arg(process.exitCode())
            .arg(QString::fromUtf8(process.readAllStandardError()));
    }
    return {};
}

// The directory's permissions become 0755, so the scheduler's helpers can reach it while running
// as another user.
PrivateCups::PrivateCups() : dir_(QStringLiteral("/tmp/lackprov-cups-XXXXXX")) {
    // The scheduler runs its helpers under another user, who must reach the spool.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // The socket named here is the one the Listen line in Start makes cupsd open, so lpstat and
    // lpadmin reach only this scheduler.
    qputenv("CUPS_SERVER", QFile::encodeName(dir_.filePath(QStringLiteral("cups.sock"))));
    // A per-user default in ~/.cups/lpoptions or the environment would beat the server's.
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(dir_.filePath(QStringLiteral("home"))));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

// The scheduler gets ten seconds to stop after terminate before it is killed.
PrivateCups::~PrivateCups() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }
}

bool PrivateCups::Installed() {
    return !FindCupsd().isEmpty();
}

QString PrivateCups::Start() {
    const QDir root(dir_.path());
    // Each directory named in cups-files.conf must exist before cupsd starts.
    for (const char* sub : {"conf", "spool/tmp", "state", "cache", "log"}) {
        if (!root.mkpath(QLatin1String(sub))) {
            return QStringLiteral("cannot create ") + root.filePath(QLatin1String(sub));
        }
    }
    const QString d = dir_.path();
    const QString cupsdConf = root.filePath(QStringLiteral("conf/cupsd.conf"));
    const QString filesConf = root.filePath(QStringLiteral("conf/cups-files.conf"));
    const bool written =
        WriteText(cupsdConf, QStringLiteral("Listen %1/cups.sock\n"
                                            "LogLevel warn\n"
                                            "Browsing No\n"
                                            "WebInterface No\n"
                                            "DefaultAuthType None\n"
                                            "PreserveJobFiles Yes\n"
                                            "PreserveJobHistory Yes\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n"
                                            "</Location>\n"
                                            "<Policy default>\n  <Limit All>\n"
                                            "    Order deny,allow\n  </Limit>\n</Policy>\n")
                                 .arg(d)) &&
        WriteText(filesConf, QStringLiteral("ServerRoot %1/conf\n"
                                            "RequestRoot %1/spool\n"
                                            "TempDir %1/spool/tmp\n"
                                            "StateDir %1/state\n"
                                            "CacheDir %1/cache\n"
                                            "AccessLog %1/log/access_log\n"
                                            "ErrorLog %1/log/error_log\n"
                                            "PageLog %1/log/page_log\n"
                                            "Printcap %1/printcap\n"
                                            "FileDevice Yes\n")
                                 .arg(d));
    if (!written) {
        return QStringLiteral("cannot write the scheduler's configuration");
    }
    // The scheduler's output goes straight to the test's own stdout and stderr.
    server_.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f keeps cupsd in the foreground as a child, so state() below can see it stop; -c and -s
    // name the two files just written.
    server_.start(FindCupsd(), {QStringLiteral("-f"), QStringLiteral("-c"), cupsdConf,
                                QStringLiteral("-s"), filesConf});
    if (!server_.waitForStarted(ToolTimeoutMs)) {
        return QStringLiteral("cupsd did not start: ") + server_.errorString();
    }
    const QDeadlineTimer deadline(ToolTimeoutMs);
    QString lastError;
    while (!deadline.hasExpired()) {
        if (server_.state() == QProcess::NotRunning) {
            return QStringLiteral("cupsd stopped; see ") + root.filePath(QStringLiteral("log"));
        }
        // lpstat succeeds either way; only its words tell whether the scheduler answers yet.
        QString answer;
        // lastError is reset on each pass, and the answer is appended to it, so on timeout the
        // message shows only the last attempt.
        lastError = Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &answer);
        if (lastError.isEmpty() && answer.trimmed() == QStringLiteral("scheduler is running")) {
            return {};
        }
        lastError += answer;
        QThread::msleep(100);
    }
    return QStringLiteral("cupsd did not answer in time: ") + lastError;
}

QString PrivateCups::AddPdfQueue(const QString& name) {
    return Run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("file:///dev/null"), QStringLiteral("-m"), QStringLiteral("raw")});
}

QString PrivateCups::MakeDefault(const QString& name) {
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

// lpstat -o prints nothing when no job is queued. On timeout the last listing is returned, so the
// caller sees which jobs remain.
QString PrivateCups::WaitUntilNoJobsPending(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QString pending;
    while (!deadline.hasExpired()) {
        const QString error = Run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &pending);
        if (error.isEmpty() && pending.trimmed().isEmpty()) {
            return {};
        }
        QThread::msleep(100);
    }
    return QStringLiteral("jobs still pending: ") + pending;
}

QStringList PrivateCups::SpooledDocuments() const {
    const QDir spool(dir_.filePath(QStringLiteral("spool")));
    // The pattern keeps only the first document file of each job. Because job ids are zero-padded,
    // sorting by name also sorts by job id.
    QStringList names =
        spool.entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name); // zero-padded ids
    for (QString& name : names) {
        name = spool.filePath(name);
    }
    return names;
}

// On failure the list holds just the error message, not job lines.
QStringList PrivateCups::AllJobs() {
    QString listing;
    const QString error =
        Run(QStringLiteral("lpstat"),
            {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}, &listing);
    if (!error.isEmpty()) {
        return {error};
    }
    return listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString PrivateCups::JobName(const QString& spooledDocument, int timeoutMs) const {
    // The job's attributes sit next to its document, in IPP encoding: the name follows its tag.
    // The scheduler writes that file a little after the job, hence the bounded wait.
    QString control = spooledDocument;
    // The document name is turned into the control file name; for example ".../spool/d00005-001"
    // loses "-001" and its last 'd' becomes 'c', giving ".../spool/c00005". The spool path's
    // earlier 'd' letters are untouched because lastIndexOf finds the one in the file name.
    control.chop(4);
    control.replace(control.lastIndexOf(QLatin1Char('d')), 1, QLatin1Char('c'));
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(control) && !deadline.hasExpired()) {
        QThread::msleep(100);
    }
    QFile file(control);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray attributes = file.readAll();
    const QByteArray tag("job-name");
    const qsizetype at = attributes.indexOf(tag);
    // The two length bytes must follow the tag inside the data; otherwise the name is returned
    // empty, as it is when the file never appears.
    if (at < 0 || at + tag.size() + 2 > attributes.size()) {
        return {};
    }
    const qsizetype lengthAt = at + tag.size();
    // The length is big-endian over two bytes: for example 0x00 then 0x0C gives 12, and the next
    // 12 bytes are the name.
    const int length = (static_cast<unsigned char>(attributes[lengthAt]) << 8) |
                       static_cast<unsigned char>(attributes[lengthAt + 1]);
    return QString::fromUtf8(attributes.mid(lengthAt + 2, length));
}

// Every scheduler tool goes through this member, so all of them share RunTool's timeouts and error
// messages.
QString PrivateCups::Run(const QString& program, const QStringList& arguments, QString* output) {
    return RunTool(program, arguments, output);
}
