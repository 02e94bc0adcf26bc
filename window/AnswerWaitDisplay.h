#pragma once
// While a click waits for the instrument's answer beyond the pauses the instrument needs, the
// window says so and stays painted. What the operator clicks or types meanwhile is held by Qt and
// runs afterwards, in order, as it does after any pause.

#include "InstrumentSession.h"

#include <QObject>

#include <functional>

class Platform;

class AnswerWaitDisplay final : public instrument::AnswerWait {
public:
    inline static const QString WaitingText = QStringLiteral("Väntar på svar från instrumentet…");

    // show: puts WaitingText where the window shows it. window: whose thread may draw.
    AnswerWaitDisplay(QObject& window, Platform& platform, std::function<void()> show);

    void Begin() override;
    void Pause(int milliseconds) override;

private:
    // The list of all measurements reads on a thread of its own: only the window's thread draws.
    bool OnWindowThread() const;

    QObject& window_;
    Platform& platform_;
    std::function<void()> show_;
};
