#include "AnswerWaitDisplay.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

AnswerWaitDisplay::AnswerWaitDisplay(QObject& window, Platform& platform,
                                     std::function<void()> show)
    : window_(window), platform_(platform), show_(std::move(show)) {}

bool AnswerWaitDisplay::OnWindowThread() const {
    return QThread::currentThread() == window_.thread();
}

void AnswerWaitDisplay::Begin() {
    if (OnWindowThread()) {
        show_();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void AnswerWaitDisplay::Pause(int milliseconds) {
    platform_.Sleep(milliseconds);
    if (OnWindowThread()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
