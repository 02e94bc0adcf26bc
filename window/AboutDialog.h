#pragma once
// "Om Läckageprovning": what runs here, for the operator to read out or copy to support: name,
// version, copyright and licence, how the instrument is reached and where printed protocols are
// kept. The licence notices of what the program ships open from here.

#include <QDialog>
#include <QString>

class HelpFiles;

// What start-up found out about this installation; the window does not know the link backends.
struct ProgramFacts {
    QString linkBackend;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // archiveFolder: where printed protocols are kept; empty when they are not.
    AboutDialog(const ProgramFacts& facts, const QString& archiveFolder, HelpFiles& files,
                QWidget* parent = nullptr);

    // The facts as one selectable text, as shown.
    QString Text() const;

private:
    QString text_;
};
