#pragma once
// "Protokollarkiv": the kept protocols found again, and where and whether they are kept. The list
// reads the journal as it stands when the window opens, on a thread of its own so that the window
// never waits for the disk, and shows it newest first, narrowed as the operator types; Öppna hands a protocol's PDF to the PC's viewer, "Visa i mappen" shows it in the file
// manager. The journal is only read, never changed. The settings change when the operator clicks
// OK.

#include "KeptProtocolList.h"

#include <QDialog>

#include <memory>

class FileOpener;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
namespace archive {
class ArchiveSettings;
}

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    ArchiveDialog(archive::ArchiveSettings& settings, FileOpener& opener,
                  QWidget* parent = nullptr);

    ~ArchiveDialog() override;

    void accept() override;
    // Whether the journal has been read and the list shows it.
    bool Loaded() const { return loader_ == nullptr; }

signals:
    void JournalLoaded();

private:
    void ShowJournal();
    void Filter(const QString& text);
    void OpenProtocol();
    void ShowProtocolInFolder();
    // The row the buttons act on: the one marked, or the first shown; -1 when none is shown.
    int CurrentRow() const;
    void ShowCount();
    void ChooseFolder();
    void OpenFolder();

    archive::ArchiveSettings& settings_;
    FileOpener& opener_;
    KeptProtocolList* list_;
    QLineEdit* search_;
    QTableView* table_;
    QLabel* status_;
    KeptProtocolLoader* loader_ = nullptr; // never waited for
    // Made by the loader, taken over by the window when it is done.
    QString journalError_;
    QCheckBox* keepCopies_;
    QLineEdit* folder_;
};
