#pragma once
// The program's one window: the shown measurement, the command buttons and the debug pane. Each
// click runs one handler to its end on the window's thread; the pauses the instrument needs block
// that thread, so clicks and a close request that arrive meanwhile run afterwards, in order. While
// a click waits longer for an answer, the window is painted and says so; a close request, and any
// message about a kept copy, wait until the click is done.

#include "AboutDialog.h"
#include "AnswerWaitDisplay.h"
#include "DebugLog.h"
#include "InstrumentSession.h"
#include "MeasurementDisplay.h"
#include "PrintMessage.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Module1;
class Platform;
class Dialogs;
class HelpFiles;
class WindowMenu;
namespace print {
class ProtocolPrinter;
}
namespace archive {
class ProtocolArchive;
}
namespace Ui {
class Form1;
}

class Form1 : public QWidget {
    Q_OBJECT
public:
    static const QString DesignCaption;

    // Without an archive, printed protocols are not kept.
    Form1(Module1& link, Platform& platform, print::ProtocolPrinter& printer, Dialogs& dialogs,
          archive::ProtocolArchive* archive = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    std::int32_t LastStatus() const { return session_.LastStatus(); }
    const QString& LastReply() const { return session_.LastReply(); }
    std::int32_t MeasNr() const { return session_.MeasNr(); }
    std::int32_t MeasCount() const { return session_.MeasCount(); }
    const DebugLog& Log() const { return *log_; }
    bool HasExited() const { return exited_; }
    // Draws what a command left to show.
    void ShowExchange(const instrument::Exchange& exchange);
    // What the About window tells, and how the manual and the notices are opened.
    void SetProgramFacts(const ProgramFacts& facts, HelpFiles& files);
    // Keeps, in the background, the protocols an earlier run left aside; a message only if some
    // could not be read.
    void KeepWaitingCopies();
    // Runs what a click asks of the instrument, unless the program is on its way out; one asked
    // for while another runs (not by the operator, whose input waits) runs after it.
    void RunClick(const std::function<void()>& click);

signals:
    // The exit sequence has run; the program ends now.
    void Exited();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Connect();
    void Previous();
    void Next();
    void SetClock();
    void Erase();
    void SendText();
    void PrintProtocol();
    void ShowPrintMessage(const PrintMessage& message);
    void Exit();

    void Display(const instrument::MeasurementDisplay& shown);
    void ShowBrowseButtons();

    std::unique_ptr<Ui::Form1> ui_;
    instrument::InstrumentSession session_;
    std::unique_ptr<AnswerWaitDisplay> answerWait_;
    Platform& platform_;
    print::ProtocolPrinter& printer_;
    Dialogs& dialogs_;
    archive::ProtocolArchive* archive_;
    WindowMenu* menu_;
    DebugLog* log_;
    bool exited_ = false;
    bool handlerRunning_ = false;
    bool closeRequested_ = false;
    std::vector<PrintMessage> messagesAfterHandler_;
    std::vector<std::function<void()>> clicksAfterHandler_;
};
