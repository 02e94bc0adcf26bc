#pragma once
// The entries that reach the windows beyond the main form ("Alla mätvärden…", "Protokollarkiv…",
// "Om Läckageprovning…", the manual, and whatever is added with one more Add): behind the
// window's Meny button, on Shift+F10 and the menu key wherever the focus is, in the window's
// context menu, on Windows also in its system menu, each with its keyboard shortcut; "Alla
// mätvärden…" also has a button of its own. The form keeps its layout and gets no menu bar. An
// entry is offered only while it can be used (after each command the form asks again). F1 in
// each window opens the manual at that window's chapter.

#include "AboutDialog.h"

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Form1;
class FileOpener;
class HelpFiles;
class QAction;
class QMenu;
class QPoint;
class QPushButton;
namespace instrument {
class InstrumentSession;
}
namespace archive {
class ProtocolArchive;
}

class WindowMenu final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static const QString AllMeasurementsText;
    static const QString ArchiveText;
    static const QString AboutText;
    static const QString ManualText;

    WindowMenu(Form1& form, instrument::InstrumentSession& session,
               archive::ProtocolArchive* archive);
    ~WindowMenu() override;

    // One entry; available, when given, says whether it can be chosen now.
    QAction* Add(const QString& text, const QString& objectName, const QKeySequence& shortcut,
                 std::function<void()> run, std::function<bool()> available = {});
    // Offers each entry as far as it can be used now.
    void Refresh();
    // The window's own buttons: one for the first entry, one that shows them all.
    void AttachButtons(QPushButton* allMeasurements, QPushButton* menu);

    void ShowAllMeasurements();
    void ShowArchive();
    void ShowAbout();
    void ShowManual();

    // What the About window tells, and how the manual and the notices are opened.
    void SetProgramFacts(const ProgramFacts& facts, HelpFiles& files);

    // Tests see what would be opened instead of starting the PC's programs.
    void SetFileOpener(FileOpener& opener) { opener_ = &opener; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QAction* action;
        std::function<bool()> available;
    };
    void ExtendSystemMenu();
    QMenu* Menu();
    void PopUp(const QPoint& at);
    void ShowChosenMeasurement(int measNr);

    Form1& form_;
    instrument::InstrumentSession& session_;
    archive::ProtocolArchive* archive_;
    std::unique_ptr<FileOpener> desktopOpener_;
    FileOpener* opener_;
    ProgramFacts facts_;
    std::unique_ptr<HelpFiles> desktopHelpFiles_;
    HelpFiles* helpFiles_;
    std::vector<Entry> entries_;
    bool systemMenuExtended_ = false;
    QMenu* menu_ = nullptr;
    QPushButton* allMeasurementsButton_ = nullptr;
};
