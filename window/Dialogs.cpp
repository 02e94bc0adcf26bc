/*
 * Shows the operator's questions and messages as modal QMessageBox windows; each call waits in
 * exec() until the operator closes the box.
 */
#include "Dialogs.h"

#include <QMessageBox>
#include <QPushButton>

bool MessageBoxDialogs::ConfirmErase(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Radera mätvärden"),
                    QStringLiteral("Vill du radera tidigare mätningar ?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Erasing cannot be undone: Enter and Escape both answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // The Swedish captions replace the standard ones, and the ampersand makes J and N their
    // keyboard shortcuts.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nej"));
    // Escape and closing the box also give No, so only choosing Ja returns true.
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxDialogs::ShowPrintProblem(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Skriv ut"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void MessageBoxDialogs::ShowPrintNote(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Skriv ut"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}
