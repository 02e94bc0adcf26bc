/*
 * Builds a real main window over a simulated instrument and a virtual platform that write into one
 * shared Trace, with a printer and dialogs a test can inspect and steer. Members are built in
 * declaration order, so the trace exists before the instrument and platform that write to it, and
 * the link, printer and dialogs exist before the form that receives them. KeptPages and
 * ScriptedDialogs only record calls and return preset answers. Tests reach the window's widgets by
 * object name through Control, Text and Click.
 */
#pragma once
// A real Form1 wired to the simulated instrument, a virtual clock that starts on 7 March 2010 at
// 09:45, a printer that keeps the pages it is given and dialogs that answer as told.

#include "Dialogs.h"
#include "Form1.h"
#include "Module1.h"
#include "ProtocolPrinter.h"
#include "SessionFixture.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "VirtualPlatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include <memory>

class KeptPages final : public print::ProtocolPrinter {
public:
    // Appends each page it is handed, so pages.size() counts print calls, and returns whatever
    // outcome the test set beforehand.
    print::PrintOutcome Print(const QList<print::PageLine>& page) override {
        pages.append(page);
        return outcome;
    }
    QList<QList<print::PageLine>> pages;
    print::PrintOutcome outcome = print::PrintOutcome::Printed;
};

class ScriptedDialogs final : public Dialogs {
public:
    bool ConfirmErase(QWidget* /*parent*/) override {
        ++eraseQuestions;
        // The |= keeps the flag true once any call saw an override cursor, even if later calls saw
        // none.
        busyWhenAsked |= QApplication::overrideCursor() != nullptr;
        return eraseAnswer;
    }
    void ShowPrintProblem(QWidget* /*parent*/, const QString& text) override {
        printProblems.append(text);
        busyWhenAsked |= QApplication::overrideCursor() != nullptr;
    }
    void ShowPrintNote(QWidget* /*parent*/, const QString& text) override {
        printNotes.append(text);
        busyWhenAsked |= QApplication::overrideCursor() != nullptr;
    }
    // Whether the busy cursor stood over a question or a message.
    bool busyWhenAsked = false;
    bool eraseAnswer = false;
    int eraseQuestions = 0;
    QStringList printProblems;
    QStringList printNotes;
};

struct WindowFixture {
    explicit WindowFixture(LocalDateTime start = StartTime())
        : instrument(trace), platform(trace, start), link(instrument, platform),
          form(std::make_unique<Form1>(link, platform, printer, dialogs)) {
        // The callback captures this and reads the virtual platform's steady milliseconds, so it
        // is valid only while this fixture lives.
        instrument.KeepTime([this] { return platform.SteadyMs(); });
    }

    // findChild searches the form's whole widget tree by object name and returns nullptr when no
    // child of type T has that name.
    template <typename T = QWidget> T* Control(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    QString Text(const char* name) const {
        if (auto* line = Control<QLineEdit>(name)) {
            return line->text();
        }
        // Reached when the name is not a QLineEdit; the name must then belong to a QPlainTextEdit.
        return Control<QPlainTextEdit>(name)->toPlainText();
    }
    void Click(const char* name) const { Control<QPushButton>(name)->click(); }

    Trace trace;
    SimInstrument instrument;
    VirtualPlatform platform;
    Module1 link;
    KeptPages printer;
    ScriptedDialogs dialogs;
    // Declared last so it is destroyed first, before the link, printer and dialogs it was given.
    std::unique_ptr<Form1> form;
};
