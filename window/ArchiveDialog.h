#pragma once
// "Protokollarkiv": the kept protocols found again, and where and whether they are kept. A list
// first: it reads the journal as it stands when the window opens, on a thread of its own so that
// the window never waits for the disk, and shows it newest first, narrowed as the operator types
// or to the protocols that never reached paper, sorted by the column clicked; Öppna (or Enter in
// the list) hands a protocol's PDF to the PC's viewer, "Visa i mappen" shows it in the file
// manager. The journal is only read, never changed. The settings are a part of their own, saved by
// their own button after a new folder has been tried; the list then shows the new folder and says
// where the earlier protocols stayed. Stäng closes the window.

#include "KeptProtocolList.h"

#include <QDialog>

#include <memory>

class FileOpener;
class KeptProtocolView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QPushButton;
class QThread;
namespace archive {
class ArchiveSettings;
}

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    ArchiveDialog(archive::ArchiveSettings& settings, FileOpener& opener,
                  QWidget* parent = nullptr);

    ~ArchiveDialog() override;

    // Whether the settings are the part shown, not the list.
    bool ShowingSettings() const;
    // Whether the journal has been read and the list shows it.
    bool Loaded() const { return loader_ == nullptr; }

signals:
    void JournalLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadJournal(const QString& archiveFolder);
    void ShowJournal();
    void SelectFirst();
    void TellAboutCurrent();
    void SaveSettings();
    void ApplySettings(bool keep, const QString& folder);
    static void Say(QLabel* label, const QString& text);
    void Filter(const QString& text);
    void OpenProtocol();
    void ShowProtocolInFolder();
    // The row the buttons act on (in the journal's list): the one marked, or the first shown; -1
    // when none is shown.
    int CurrentRow() const;
    void ShowCount();
    void ChooseFolder();
    void OpenFolder();

    archive::ArchiveSettings& settings_;
    FileOpener& opener_;
    QTabWidget* tabs_;
    KeptProtocolList* list_;
    KeptProtocolView* view_;
    QCheckBox* notPrinted_;
    QLineEdit* search_;
    QTableView* table_;
    QLabel* status_;
    KeptProtocolLoader* loader_ = nullptr; // never waited for
    // Why a journal could not be read, from the last reading.
    QString journalError_;
    QCheckBox* keepCopies_;
    QLineEdit* folder_;
    QPushButton* save_;
    QLabel* settingsStatus_;
    // Where the list read before the operator chose another folder; empty while unchanged.
    QString movedFrom_;
    QString reloadFolder_;
};
