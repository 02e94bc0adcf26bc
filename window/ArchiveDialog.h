#pragma once
// "Protokollarkiv": whether a PDF copy and a journal row are kept of each printed protocol, and in
// which folder. The settings change when the operator clicks OK.

#include <QDialog>

class QCheckBox;
class QLineEdit;
namespace archive {
class ArchiveSettings;
}

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    ArchiveDialog(archive::ArchiveSettings& settings, QWidget* parent = nullptr);

    void accept() override;

private:
    void ChooseFolder();
    void OpenFolder();

    archive::ArchiveSettings& settings_;
    QCheckBox* keepCopies_;
    QLineEdit* folder_;
};
