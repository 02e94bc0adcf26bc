#include "PtyInstrument.h"

#include "Platform.h"

#include <pty.h>

#include <cctype>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

void MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
}

// How long a lone digit waits for the rest of a date-time line before it counts as a selection.
constexpr int LoneDigitQuietMs = 30;

} // namespace

PtyInstrument::PtyInstrument(std::vector<std::string> records) {
    instrument_.SetRecords(std::move(records));
    instrument_.KeepTime([] { return SystemPlatform().SteadyMs(); });
    std::string description = SimInstrument::DefaultDescription;
    const bool instrumentOpen =
        instrument_.OpenEx(description.data(), FT_OPEN_BY_DESCRIPTION, &instrumentHandle_) == FT_OK;
    char name[256] = {};
    if (!instrumentOpen || openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    ok_ = true;
    slavePath_ = name;
    MakeRaw(master_);
    MakeRaw(slave_);
    thread_ = std::thread([this] { Run(); });
}

PtyInstrument::~PtyInstrument() {
    HangUp();
    if (slave_ >= 0) {
        close(slave_);
    }
}

void PtyInstrument::HangUpOn(const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    hangUpOn_ = command;
}

void PtyInstrument::SetAnswerDelayFor(const std::string& command, int milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    instrument_.SetAnswerDelayFor(command, milliseconds);
}

void PtyInstrument::HangUp() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseMaster();
}

void PtyInstrument::CloseMaster() {
    // Flagged first: whoever sees the command taken must also see the line gone.
    hungUp_ = true;
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

std::string PtyInstrument::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::string PtyInstrument::Clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return instrument_.Clock();
}

void PtyInstrument::Run() {
    while (!stop_) {
        pollfd pfd{master_, POLLIN, 0};
        const bool waitingDigit = pending_.size() == 1 && std::isdigit(pending_[0]) != 0;
        const int ready = poll(&pfd, 1, waitingDigit ? LoneDigitQuietMs : 10);
        if (ready > 0 && (pfd.revents & POLLIN) != 0) {
            char chunk[256];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(chunk, static_cast<std::size_t>(n));
                pending_.append(chunk, static_cast<std::size_t>(n));
            }
        }
        std::string command;
        while (TakeCommand(command, ready == 0)) {
            bool hangUp = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                hangUp = !hangUpOn_.empty() && command == hangUpOn_;
                if (!hangUp) {
                    Take(command);
                }
            }
            if (hangUp) {
                CloseMaster();
                processed_ += command.size();
                return;
            }
            SendWhatArrived();
            processed_ += command.size();
        }
        // A late answer goes out when its time has come, whatever the program does meanwhile.
        SendWhatArrived();
    }
}

void PtyInstrument::SendWhatArrived() {
    std::string reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DWORD rx = 0;
        DWORD tx = 0;
        DWORD event = 0;
        instrument_.GetStatus(instrumentHandle_, &rx, &tx, &event);
        reply.resize(rx);
        DWORD returned = 0;
        instrument_.Read(instrumentHandle_, reply.data(), rx, &returned);
        reply.resize(returned);
    }
    if (!reply.empty() && write(master_, reply.data(), reply.size()) > 0) {
        replied_ += reply.size();
    }
}

bool PtyInstrument::TakeCommand(std::string& command, bool quiet) {
    if (pending_.empty()) {
        return false;
    }
    std::size_t length = 0;
    const char first = pending_[0];
    if (std::isdigit(first) != 0) {
        if (pending_.size() == 1) {
            if (!quiet) {
                return false;
            }
            length = 1;
        } else {
            const std::size_t end = pending_.find("\r\n");
            if (end == std::string::npos) {
                return false;
            }
            length = end + 2;
        }
    } else if (first == 'X' || first == 'A' || first == 'T' || first == 'Z' || first == 'Q') {
        length = 1;
    } else {
        length = pending_.size();
    }
    command = pending_.substr(0, length);
    pending_.erase(0, length);
    return true;
}

void PtyInstrument::Take(const std::string& command) {
    std::string bytes = command;
    DWORD written = 0;
    instrument_.Write(instrumentHandle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
}
