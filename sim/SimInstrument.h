#pragma once
// The simulated leak-test instrument behind the D2XX interface.
//
// Each FT_Write is one command to the instrument:
//   "X"                    -> "#C" + two upper-case hex digits of the record count + "\r\n"
//   "1".."9", "A"          -> that stored record (30 characters) + "\r\n"; nothing if not stored
//   "T"                    -> "OK\r\n"; the next date-time line becomes the instrument's clock
//   "YYYY-MM-DD HH:MM\r\n" -> no reply unless one is set; sets the clock right after "T", is only
//                           taken otherwise
//   "Z"                    -> erases all records, no reply
//   "Q"                    -> ends the session, no reply
//   anything else          -> "?\r\n"
// A reply arrives in the receive queue a set delay after its command (at once unless a delay is
// set), in the order the commands were given, as a real instrument answers one command after the
// other. FT_GetStatus reports only the bytes that have arrived, FT_Read takes from their front and
// FT_Purge drops only those: an answer still on its way lands after the purge.
//
// Every call is recorded in the trace as one line of TraceFormat, with the status it returned:
//   FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=1
//   FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 "FT232R USB UART"
//   FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0
//   FT_SetBaudRate(9600) -> 0
//   FT_SetDataCharacteristics(8, 0, 0) -> 0
//   FT_SetFlowControl(0, 0, 0) -> 0
//   FT_SetTimeouts(5000, 0) -> 0
//   FT_Write("X", 1) -> 0
//   FT_GetStatus() -> 0 rx=6
//   FT_Read(6) -> 0 "#C03\r\n"
//   FT_Purge(RX) -> 0
//   FT_Close() -> 0
// Strings are quoted with Trace::Quote. A failed call records its status and the values it
// delivered (count=0, rx=0, "" for no bytes). Handles other than the one FT_OpenEx gave out
// (or any handle before an open, or after close or unplug) fail with FT_INVALID_HANDLE.

#include "D2xx.h"
#include "Trace.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class SimInstrument final : public D2xx {
public:
    static constexpr const char* DefaultDescription = "FT232R USB UART";

    explicit SimInstrument(Trace& trace);
    // Records nothing: for the drop-in library, which runs for as long as the program does.
    SimInstrument();

    // --- set-up -------------------------------------------------------------------------------
    // Devices the library lists; the instrument answers on the first. Default: one device.
    void SetDevices(std::vector<std::string> descriptions);
    void SetRecords(std::vector<std::string> records);
    const std::vector<std::string>& Records() const { return records_; }
    // The last date-time line the instrument took as its clock (without CR LF), empty if none.
    const std::string& Clock() const { return clock_; }

    // --- timing -------------------------------------------------------------------------------
    // The clock answers arrive by, in milliseconds (the virtual platform's in tests). Without
    // one, time stands still: a delayed answer never arrives.
    void KeepTime(std::function<std::int64_t()> nowMs);
    // How long the instrument takes to answer: every command, one command ("2", "X"...), or the
    // nth answer it gives (1-based, counting only commands that have an answer). The most
    // specific setting wins. A negative delay loses the answer: it never arrives.
    void SetAnswerDelay(int milliseconds);
    void SetAnswerDelayFor(const std::string& command, int milliseconds);
    void SetAnswerDelayForAnswer(int nth, int milliseconds);
    // Makes the instrument answer every date-time line with these bytes, this long after the line
    // (and never ahead of an answer it still owes); empty bytes: no answer, as by default.
    void SetDateTimeLineAnswer(std::string bytes, int delayMs = 0);
    // Every answer longer than firstBytes arrives in two parts: its first bytes when its delay says,
    // the rest gapMs later, as a slow line may deliver it; 0 bytes: whole, as by default. Not meant
    // to be combined with answers that overtake, which could land between the two parts.
    void SetAnswerSplit(std::size_t firstBytes, int gapMs);
    // Lets what the instrument says to a date-time line (built in or from the responder) arrive
    // by its own delay, ahead of slower answers given before it.
    void LetDateTimeAnswersOvertake(bool overtake);

    // --- faults -------------------------------------------------------------------------------
    // The occurrence-th call (1-based, counting every D2XX call made) fails with status: the call
    // has no effect and delivers nothing.
    void FailCallNumber(int occurrence, FT_STATUS status);
    // The device disappears: listed count 0, open handles invalid, calls fail. Replug brings it
    // back closed, its records kept.
    void Unplug();
    void Replug();
    // Commands are taken but nothing is answered.
    void SetSilent(bool silent);
    // Bytes put into the receive queue as if the instrument had sent them unasked.
    void QueueBytes(const std::string& bytes);
    // Replaces the built-in answer: called with each written command, returns the bytes to queue.
    void SetResponder(std::function<std::string(const std::string& command)> responder);

    // --- observation --------------------------------------------------------------------------
    const std::string& WrittenBytes() const { return written_; }
    int CallCount() const { return calls_; }
    bool IsOpen() const;

    // --- D2xx ---------------------------------------------------------------------------------
    FT_STATUS ListDevices(void* arg1, void* arg2, DWORD flags) override;
    FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override;
    FT_STATUS SetBaudRate(FT_HANDLE handle, ULONG baudRate) override;
    FT_STATUS SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                     UCHAR parity) override;
    FT_STATUS SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) override;
    FT_STATUS SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) override;
    FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                    DWORD* bytesWritten) override;
    FT_STATUS GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                        DWORD* eventDWord) override;
    FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                   DWORD* bytesReturned) override;
    FT_STATUS Purge(FT_HANDLE handle, ULONG mask) override;
    FT_STATUS Close(FT_HANDLE handle) override;

private:
    // Counts the call and tells whether a fault was set for it.
    bool Injected(FT_STATUS& status);
    bool IsCurrent(FT_HANDLE handle) const;
    FT_STATUS Record(std::string line, FT_STATUS status);
    void Take(const std::string& command);
    std::string BuiltInAnswer(const std::string& command);
    void DropSession();
    int AnswerDelayMs(const std::string& command) const;
    void Send(std::string reply, int delayMs, bool overtakes);
    // Moves the answers whose time has come into the receive queue.
    void Arrive();
    std::int64_t NowMs() const;

    Trace* trace_ = nullptr;
    std::vector<std::string> devices_{DefaultDescription};
    std::vector<std::string> records_;
    std::string clock_;
    std::map<int, FT_STATUS> faults_;
    bool plugged_ = true;
    bool open_ = false;
    FT_HANDLE handle_ = nullptr;
    std::uintptr_t openings_ = 0;
    bool silent_ = false;
    bool clockPending_ = false;
    std::deque<char> received_;
    struct Answer {
        std::int64_t arrivesAtMs;
        std::string bytes;
    };
    std::deque<Answer> onTheWay_;
    std::function<std::int64_t()> nowMs_;
    int defaultDelayMs_ = 0;
    std::map<std::string, int> commandDelayMs_;
    std::map<int, int> answerDelayMs_;
    std::string dateTimeAnswer_;
    int dateTimeAnswerDelayMs_ = 0;
    bool dateTimeAnswersOvertake_ = false;
    std::size_t splitFirstBytes_ = 0;
    int splitGapMs_ = 0;
    int answersGiven_ = 0;
    std::function<std::string(const std::string&)> responder_;
    std::string written_;
    int calls_ = 0;
};
