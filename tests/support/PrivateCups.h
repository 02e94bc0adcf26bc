#pragma once
// A CUPS scheduler of the test's own: configuration, spool, state, cache and logs in a temporary
// folder, reached through a local socket there. The system's CUPS is never touched. Construct it
// before the QGuiApplication, since CUPS clients read CUPS_SERVER once, on first use.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    static bool Installed();

    // Each returns an empty text on success, otherwise what went wrong.
    QString Start();
    // A raw queue: the spool keeps each document exactly as the program sent it.
    QString AddPdfQueue(const QString& name);
    QString MakeDefault(const QString& name);
    QString WaitUntilNoJobsPending(int timeoutMs);

    // Every document the scheduler accepted so far, oldest job first.
    QStringList SpooledDocuments() const;
    // Every job the scheduler knows, finished or not, one line each as lpstat lists them.
    QStringList AllJobs();
    QString JobName(const QString& spooledDocument, int timeoutMs) const;
    QString Folder() const { return dir_.path(); }

private:
    QString Run(const QString& program, const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir dir_;
    QProcess server_;
};

// Runs a command-line tool to its end (bounded); empty text on success, otherwise the failure.
QString RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr);
