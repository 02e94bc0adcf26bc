#pragma once
// The questions and messages the window puts to the operator, behind an interface so that tests
// can answer them without a person at the screen.

#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // "Vill du radera tidigare mätningar ?" with Ja and Nej; true only for Ja.
    virtual bool ConfirmErase(QWidget* parent) = 0;
    virtual void ShowPrintProblem(QWidget* parent, const QString& text) = 0;
    // A print went as it should; the text says something the operator should know about it.
    virtual void ShowPrintNote(QWidget* parent, const QString& text) = 0;
};

// Real modal message boxes.
class MessageBoxDialogs final : public Dialogs {
public:
    bool ConfirmErase(QWidget* parent) override;
    void ShowPrintProblem(QWidget* parent, const QString& text) override;
    void ShowPrintNote(QWidget* parent, const QString& text) override;
};
