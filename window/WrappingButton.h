#pragma once
// A push button whose caption wraps onto more lines when it does not fit on one, as the tall
// buttons of the window's right column need.

#include <QPushButton>

class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
