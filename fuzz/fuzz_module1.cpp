// Module1 reading arbitrary byte streams from the simulated instrument. The input is a script of
// one-byte operations:
//   op % 4 == 0   queue the next (op / 4) + 1 input bytes, as the instrument would send them
//   op % 4 == 1   queue the next ((op / 4) + 1) * 8 input bytes (long replies, > 384 queued)
//   op % 4 == 2   ReadReply
//   op % 4 == 3   op / 4 even: write the next (op / 8) + 1 input bytes as text;
//                 odd: the next D2XX call ((op / 8) % 2: FT_GetStatus or FT_Read) fails
// A model of the receive queue and of the 384-byte buffer is kept alongside: every read must
// return exactly 384 characters, the queued bytes in order at the front, none lost or repeated,
// and the earlier content behind them.

#include "Cp1252.h"
#include "Module1.h"
#include "Platform.h"
#include "SimInstrument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

class NoWaitPlatform final : public Platform {
public:
    void Sleep(int milliseconds) override { slept += milliseconds; }
    LocalDateTime Now() override { return {2010, 3, 7, 9, 45, 0}; }
    std::int64_t SteadyMs() override { return slept; }
    long long slept = 0;
};

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
        std::abort();
    }
}

// Characters as the text box would hold them; the bytes they stand for when sent again.
std::size_t CharacterCount(const std::u16string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        i += pair ? 1 : 0;
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SimInstrument instrument;
    NoWaitPlatform platform;
    Module1 link(instrument, platform);
    std::string lastCommand;
    instrument.SetResponder([&](const std::string& command) {
        lastCommand = command;
        return std::string();
    });
    link.GetDeviceDescription();
    Require(link.OpenDevice() == FT_OK, "open");

    std::deque<char> queued;
    std::string buffer(Module1::ReceiveCapacity, '\0');
    std::size_t sent = 0;
    std::size_t received = 0;
    int failingCall = 0; // 1 FT_GetStatus, 2 FT_Read

    std::size_t at = 0;
    const auto take = [&](std::size_t count) {
        count = std::min(count, size - at);
        std::string bytes(reinterpret_cast<const char*>(data) + at, count);
        at += count;
        return bytes;
    };
    while (at < size) {
        const unsigned op = data[at++];
        switch (op % 4) {
        case 0:
        case 1: {
            const std::size_t count = op % 4 == 0 ? op / 4 + 1 : (op / 4 + 1) * 8;
            const std::string bytes = take(count);
            instrument.QueueBytes(bytes);
            queued.insert(queued.end(), bytes.begin(), bytes.end());
            sent += bytes.size();
            break;
        }
        case 2: {
            const long long sleptBefore = platform.slept;
            if (failingCall != 0) {
                instrument.FailCallNumber(instrument.CallCount() + failingCall, FT_IO_ERROR);
            }
            const std::u16string reply = link.ReadReply();
            Require(platform.slept - sleptBefore == Module1::ReadReplyPauseMs, "pause");
            Require(reply.size() == Module1::ReceiveCapacity, "reply is not 384 characters");
            const std::size_t fresh =
                failingCall != 0 ? 0 : std::min<std::size_t>(queued.size(), buffer.size());
            failingCall = 0;
            Require(link.BytesReturned() >= 0 && link.BytesReturned() <= Module1::ReceiveCapacity,
                    "BytesReturned beyond the buffer");
            Require(static_cast<std::size_t>(link.BytesReturned()) == fresh, "BytesReturned");
            std::copy(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(fresh),
                      buffer.begin());
            queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(fresh));
            received += fresh;
            Require(cp1252::Encode(reply) == buffer, "bytes lost, repeated or out of order");
            Require(reply == cp1252::Decode(buffer), "bytes changed on the way in");
            break;
        }
        default:
            if ((op / 4) % 2 == 0) {
                const std::u16string text = cp1252::Decode(take(op / 8 + 1));
                lastCommand.clear();
                Require(link.WriteText(text) == FT_OK, "write");
                Require(lastCommand == cp1252::Encode(text), "written bytes");
                Require(static_cast<std::size_t>(link.BytesWritten()) == CharacterCount(text),
                        "written count");
            } else {
                failingCall = (op / 8) % 2 + 1;
            }
            break;
        }
    }
    // Whatever is still queued is read out in full, in order, by enough further reads.
    while (!queued.empty()) {
        const std::u16string reply = link.ReadReply();
        const std::size_t fresh = std::min<std::size_t>(queued.size(), buffer.size());
        Require(static_cast<std::size_t>(link.BytesReturned()) == fresh, "BytesReturned at end");
        std::copy(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(fresh),
                  buffer.begin());
        queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(fresh));
        received += fresh;
        Require(cp1252::Encode(reply) == buffer, "bytes lost at end");
    }
    Require(received == sent, "bytes lost or repeated");
    return 0;
}
