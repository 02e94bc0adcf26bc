#pragma once
// Protocols that wait on this PC to be saved in the archive folder, made visible: how many, for
// which folder and why, with "Försök igen", and, for a folder that has gone, where they should go
// instead. A panel on top of Protokollarkiv, and a window of its own at the start when any wait.
// It reads only this PC's store of waiting protocols, never the folder, and looks again every few
// seconds while it is shown.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class HelpFiles;
namespace archive {
class ProtocolArchive;
struct WaitingFolder;
} // namespace archive

class WaitingProtocols final : public QFrame {
    Q_OBJECT
public:
    explicit WaitingProtocols(archive::ProtocolArchive& archive, QWidget* parent = nullptr);

    // Puts the panel on top of a dialog's layout (Protokollarkiv).
    static WaitingProtocols* AttachTo(QWidget* dialog, archive::ProtocolArchive& archive);
    // At the start: a window of its own, shown only when protocols still wait a few seconds on,
    // which closes itself once they are all saved. F1 in it opens its chapter of the manual.
    static void ShowAtStart(QWidget* window, archive::ProtocolArchive& archive, HelpFiles& help);

    // Asks where the waiting protocols should go instead; empty when the operator cancels.
    std::function<QString(QWidget* parent, const QString& gone)> chooseFolder;

    int Waiting() const { return waiting_; }
    QString Text() const;

public slots:
    void Refresh();
    void TryAgain();
    void ChooseFolder();

signals:
    void Refreshed(int waiting);

private:
    void Show(const QList<archive::WaitingFolder>& waiting);

    archive::ProtocolArchive& archive_;
    QLabel* text_;
    QPushButton* tryAgain_;
    QPushButton* choose_;
    QTimer* again_;
    QString goneFolder_; // the first waiting folder that has gone
    int waiting_ = 0;
};
