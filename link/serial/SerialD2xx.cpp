#include "SerialD2xx.h"

#include "Cp1252.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The vendor library's description field holds 64 bytes with the terminating NUL.
constexpr std::size_t DescriptionFieldBytes = 64;

// Errors after which the port is of no more use: the device went away or stopped answering the
// driver. The others (a time-out of a zero wait, an unsupported setting) leave the port working.
bool IsFatal(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError:
        return true;
    default:
        return false;
    }
}

// 0 means no limit.
int WaitMs(int timeoutMs) {
    return timeoutMs == 0 ? -1 : timeoutMs;
}

// A write holds up the window, so it never waits longer than a read may, whatever the write
// time-out says (0, no limit, included); with no read limit either, as long as the program's own
// read time-out.
int WriteLimitMs(int readTimeoutMs, int writeTimeoutMs) {
    constexpr int ProgramReadTimeoutMs = 5000;
    const int limit = readTimeoutMs == 0 ? ProgramReadTimeoutMs : readTimeoutMs;
    return writeTimeoutMs == 0 ? limit : std::min(limit, writeTimeoutMs);
}

} // namespace

SerialPortSource SystemSerialPorts() {
    return [] {
        std::vector<SerialPortEntry> entries;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            SerialPortEntry entry;
            entry.portName = QFile::encodeName(info.portName()).toStdString();
            entry.description = cp1252::Encode(info.description().toStdU16String());
            entry.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
            entry.systemLocation = QFile::encodeName(info.systemLocation()).toStdString();
            entries.push_back(std::move(entry));
        }
        return entries;
    };
}

SerialD2xx::SerialD2xx(SerialPortSource source)
    : source_(std::move(source)), port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError error) { OnPortError(error); });
}

SerialD2xx::~SerialD2xx() = default;

std::vector<SerialPortEntry> SerialD2xx::Devices() const {
    std::vector<SerialPortEntry> devices;
    if (!source_) {
        return devices;
    }
    for (SerialPortEntry& entry : source_()) {
        if (entry.vendorId == FtdiVendorId) {
            devices.push_back(std::move(entry));
        }
    }
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.portName < b.portName; });
    return devices;
}

bool SerialD2xx::IsPortOpen() const {
    return port_->isOpen();
}

void SerialD2xx::OnPortError(int error) {
    const auto portError = static_cast<QSerialPort::SerialPortError>(error);
    if (portError == QSerialPort::NoError || !port_->isOpen()) {
        return;
    }
    if (!IsFatal(portError)) {
        port_->clearError();
        return;
    }
    failed_ = true;
    // Closing inside Qt's own error report is unsafe, and when the event loop runs between calls
    // Qt would report the dead port again and again: close it as soon as control is back.
    QTimer::singleShot(0, port_.get(), [this] {
        if (failed_) {
            CloseAfterFailure();
        }
    });
}

void SerialD2xx::CloseAfterFailure() {
    if (port_->isOpen()) {
        port_->close();
    }
}

SerialD2xx::HandleState SerialD2xx::Check(FT_HANDLE handle) {
    if (openHandle_ == nullptr || handle != openHandle_) {
        return HandleState::Invalid;
    }
    if (failed_) {
        return reported_ ? HandleState::Invalid : HandleState::FailedUnreported;
    }
    return HandleState::Valid;
}

FT_STATUS SerialD2xx::Refuse(FT_HANDLE handle) {
    if (Check(handle) == HandleState::FailedUnreported) {
        return Conclude(FT_OK);
    }
    return FT_INVALID_HANDLE;
}

FT_STATUS SerialD2xx::Conclude(FT_STATUS success) {
    if (!failed_) {
        return success;
    }
    CloseAfterFailure();
    reported_ = true;
    return FT_IO_ERROR;
}

void SerialD2xx::Collect() {
    while (port_->isOpen() && !failed_ && port_->waitForReadyRead(0)) {
    }
}

FT_STATUS SerialD2xx::ListDevices(void* arg1, void* arg2, DWORD flags) {
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (arg1 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        *static_cast<DWORD*>(arg1) = static_cast<DWORD>(Devices().size());
        return FT_OK;
    }
    if (flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION)) {
        if (arg2 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        const auto index = reinterpret_cast<std::uintptr_t>(arg1);
        const std::vector<SerialPortEntry> devices = Devices();
        if (index >= devices.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        const std::string& description = devices[index].description;
        const std::size_t length = std::min(description.size(), DescriptionFieldBytes - 1);
        auto* out = static_cast<char*>(arg2);
        std::memcpy(out, description.data(), length);
        out[length] = '\0';
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

FT_STATUS SerialD2xx::OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
    if (flags != FT_OPEN_BY_DESCRIPTION || arg == nullptr || handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    const std::string wanted(static_cast<const char*>(arg));
    const std::vector<SerialPortEntry> devices = Devices();
    const auto device =
        std::find_if(devices.begin(), devices.end(),
                     [&](const SerialPortEntry& entry) { return entry.description == wanted; });
    if (device == devices.end()) {
        return FT_DEVICE_NOT_FOUND;
    }

    // As with the vendor library, an open device cannot be opened again: the caller keeps using
    // the handle it has. A port that failed is closed and may be opened afresh.
    if (port_->isOpen() && !failed_) {
        return FT_DEVICE_NOT_OPENED;
    }
    CloseAfterFailure();
    openHandle_ = nullptr;
    failed_ = false;
    reported_ = false;
    readTimeoutMs_ = 0;
    writeTimeoutMs_ = 0;
    port_->clearError();
    port_->setPortName(QFile::decodeName(device->systemLocation.c_str()));
    if (!port_->open(QIODevice::ReadWrite)) {
        port_->clearError();
        return FT_DEVICE_NOT_OPENED;
    }
    // A fresh address for every open, so a handle from before never matches a later one.
    handleTokens_.emplace_back();
    openHandle_ = &handleTokens_.back();
    *handle = openHandle_;
    return FT_OK;
}

FT_STATUS SerialD2xx::SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if (baudRate == 0 || baudRate > static_cast<ULONG>(INT_MAX) ||
        !port_->setBaudRate(static_cast<qint32>(baudRate))) {
        return Conclude(FT_INVALID_BAUD_RATE);
    }
    return Conclude(FT_OK);
}

FT_STATUS SerialD2xx::SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                             UCHAR parity) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    QSerialPort::DataBits dataBits{};
    switch (wordLength) {
    case FT_BITS_7:
        dataBits = QSerialPort::Data7;
        break;
    case FT_BITS_8:
        dataBits = QSerialPort::Data8;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }
    QSerialPort::StopBits stop{};
    switch (stopBits) {
    case FT_STOP_BITS_1:
        stop = QSerialPort::OneStop;
        break;
    case FT_STOP_BITS_2:
        stop = QSerialPort::TwoStop;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }
    QSerialPort::Parity qtParity{};
    switch (parity) {
    case FT_PARITY_NONE:
        qtParity = QSerialPort::NoParity;
        break;
    case FT_PARITY_ODD:
        qtParity = QSerialPort::OddParity;
        break;
    case FT_PARITY_EVEN:
        qtParity = QSerialPort::EvenParity;
        break;
    case FT_PARITY_MARK:
        qtParity = QSerialPort::MarkParity;
        break;
    case FT_PARITY_SPACE:
        qtParity = QSerialPort::SpaceParity;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }
    const bool set =
        port_->setDataBits(dataBits) && port_->setStopBits(stop) && port_->setParity(qtParity);
    return Conclude(set ? FT_OK : FT_IO_ERROR);
}

FT_STATUS SerialD2xx::SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) {
    // Qt's software flow control uses the standard XON and XOFF characters.
    static_cast<void>(xon);
    static_cast<void>(xoff);
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    QSerialPort::FlowControl flow{};
    switch (flowControl) {
    case FT_FLOW_NONE:
        flow = QSerialPort::NoFlowControl;
        break;
    case FT_FLOW_RTS_CTS:
        flow = QSerialPort::HardwareControl;
        break;
    case FT_FLOW_XON_XOFF:
        flow = QSerialPort::SoftwareControl;
        break;
    case FT_FLOW_DTR_DSR: // Qt's serial ports have no DTR/DSR handshake.
    default:
        return FT_INVALID_PARAMETER;
    }
    return Conclude(port_->setFlowControl(flow) ? FT_OK : FT_IO_ERROR);
}

FT_STATUS SerialD2xx::SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if (readTimeout > static_cast<ULONG>(INT_MAX) || writeTimeout > static_cast<ULONG>(INT_MAX)) {
        return FT_INVALID_PARAMETER;
    }
    readTimeoutMs_ = static_cast<int>(readTimeout);
    writeTimeoutMs_ = static_cast<int>(writeTimeout);
    return FT_OK;
}

FT_STATUS SerialD2xx::Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                            DWORD* bytesWritten) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if (bytesWritten == nullptr || (buffer == nullptr && bytesToWrite > 0) ||
        bytesToWrite > static_cast<DWORD>(INT_MAX)) {
        return FT_INVALID_PARAMETER;
    }
    *bytesWritten = 0;
    const qint64 queued = port_->write(static_cast<const char*>(buffer), bytesToWrite);
    if (queued < 0) {
        return Conclude(FT_IO_ERROR);
    }
    const QDeadlineTimer deadline(WriteLimitMs(readTimeoutMs_, writeTimeoutMs_));
    while (port_->bytesToWrite() > 0 && !failed_ && !deadline.hasExpired()) {
        port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    }
    const qint64 pending = port_->isOpen() ? port_->bytesToWrite() : queued;
    *bytesWritten = static_cast<DWORD>(queued - pending);
    if (pending > 0 && !failed_) {
        // Bytes left behind would reach the instrument with some later command: drop them, and
        // tell the caller the write did not go through.
        port_->clear(QSerialPort::Output);
        return FT_IO_ERROR;
    }
    return Conclude(FT_OK);
}

FT_STATUS SerialD2xx::GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                DWORD* eventDWord) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if (rxBytes == nullptr || txBytes == nullptr || eventDWord == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    Collect();
    if (failed_) {
        return Conclude(FT_OK);
    }
    *rxBytes = static_cast<DWORD>(std::min<qint64>(port_->bytesAvailable(), UINT32_MAX));
    *txBytes = static_cast<DWORD>(std::min<qint64>(port_->bytesToWrite(), UINT32_MAX));
    *eventDWord = 0;
    return FT_OK;
}

FT_STATUS SerialD2xx::Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                           DWORD* bytesReturned) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if (bytesReturned == nullptr || (buffer == nullptr && bytesToRead > 0)) {
        return FT_INVALID_PARAMETER;
    }
    *bytesReturned = 0;
    Collect();
    if (port_->bytesAvailable() < bytesToRead) {
        const QDeadlineTimer deadline(WaitMs(readTimeoutMs_));
        while (port_->bytesAvailable() < bytesToRead && !failed_ && !deadline.hasExpired()) {
            const qint64 wait = deadline.isForever() ? -1 : deadline.remainingTime();
            port_->waitForReadyRead(static_cast<int>(wait));
        }
    }
    const qint64 wanted = std::min<qint64>(bytesToRead, port_->bytesAvailable());
    const qint64 got = wanted > 0 ? port_->read(static_cast<char*>(buffer), wanted) : 0;
    *bytesReturned = static_cast<DWORD>(std::max<qint64>(got, 0));
    return Conclude(FT_OK);
}

FT_STATUS SerialD2xx::Purge(FT_HANDLE handle, ULONG mask) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    if ((mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0) {
        return FT_INVALID_PARAMETER;
    }
    bool cleared = true;
    if ((mask & FT_PURGE_RX) != 0) {
        cleared &= port_->clear(QSerialPort::Input);
        // clear() flushes the driver's queue; what Qt already took from the driver sits in its
        // own read buffer, which this backend counts as received too.
        port_->skip(port_->bytesAvailable());
    }
    if ((mask & FT_PURGE_TX) != 0) {
        cleared &= port_->clear(QSerialPort::Output);
    }
    return Conclude(cleared ? FT_OK : FT_IO_ERROR);
}

FT_STATUS SerialD2xx::Close(FT_HANDLE handle) {
    if (Check(handle) != HandleState::Valid) {
        return Refuse(handle);
    }
    port_->close();
    openHandle_ = nullptr;
    return FT_OK;
}

std::unique_ptr<D2xx> MakeSerialD2xx() {
    return std::make_unique<SerialD2xx>();
}
