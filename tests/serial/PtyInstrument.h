#pragma once
// A leak-test instrument on the master side of a pseudo-terminal pair: the program under test
// opens the slave by its path as it would open /dev/ttyUSB0. It answers like the simulated
// instrument, whose answering it uses: each command the tty brings is handed to a SimInstrument as
// one write, and what that queues goes back over the tty.
// A tty carries no write boundaries, so commands are told apart by their form; a lone digit is a
// selection once no further byte follows it for a moment.

#include "SimInstrument.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyInstrument {
public:
    explicit PtyInstrument(std::vector<std::string> records = {});
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    bool Ok() const { return ok_; }
    const std::string& SlavePath() const { return slavePath_; }
    // Our own descriptor of the slave, to look at the terminal settings the program made.
    int SlaveFd() const { return slave_; }

    // The answer to this command goes out this long after the command came in.
    void SetAnswerDelayFor(const std::string& command, int milliseconds);
    // Instead of answering this command, close the master side: the cable is pulled.
    void HangUpOn(const std::string& command);
    void HangUp();
    bool HungUp() const { return hungUp_; }

    // Everything the instrument received, in order.
    std::string Received() const;
    // Bytes taken as whole commands (and answered, if they get an answer).
    std::size_t ProcessedBytes() const { return processed_; }
    std::size_t RepliedBytes() const { return replied_; }
    std::string Clock() const;

private:
    void Run();
    // Takes the complete commands at the front of pending_; returns false when it needs more.
    bool TakeCommand(std::string& command, bool quiet);
    void Take(const std::string& command);
    void SendWhatArrived();
    void CloseMaster();

    bool ok_ = false;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<std::size_t> processed_{0};
    std::atomic<std::size_t> replied_{0};

    mutable std::mutex mutex_;
    std::string received_;
    std::string hangUpOn_;
    SimInstrument instrument_;
    FT_HANDLE instrumentHandle_ = nullptr;
    std::string pending_;
};
