#include "tools/win32/com_port.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library's own headers define it
#  define NOMINMAX
#endif
#include <windows.h>

namespace dvpwin32 {

namespace {

// A pause this long after some bytes ends a read early: a reply comes as one
// burst, and the caller decides whether it is complete.
constexpr DWORD kQuietGapMs = 10;
// Software flow control stops and restarts the line with DC3 and DC1.
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

// Time to push the longest frame through a slow line.
DWORD WriteTimeoutMs(int baud)
{
    constexpr DWORD kLongestFrameBits = 600 * 11;
    return 1000 + 1000 * kLongestFrameBits / DWORD(baud > 0 ? baud : 1);
}

BYTE ParityOf(char parity)
{
    switch (parity) {
    case 'N': return NOPARITY;
    case 'O': return ODDPARITY;
    default: return EVENPARITY;
    }
}

QString SystemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return message;
}

} // namespace

QString Win32DeviceName(const QString &device)
{
    return device.startsWith(QLatin1String("\\\\")) ? device : QLatin1String("\\\\.\\") + device;
}

ComPort::~ComPort()
{
    close();
}

void ComPort::close()
{
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
}

bool ComPort::fail()
{
    failure_ = SystemMessage(GetLastError());
    return false;
}

bool ComPort::open(const QString &device, const dvptools::SerialLine &line, QString &error)
{
    close();
    failure_.clear();
    const std::wstring name = Win32DeviceName(device).toStdWString();
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs(line.baud);
    if (!SetCommTimeouts(handle, &timeouts)) {
        error = SystemMessage(GetLastError());
        CloseHandle(handle);
        return false;
    }
    handle_ = handle;
    readTimeoutMs_ = -1;
    return true;
}

bool ComPort::setLine(const dvptools::SerialLine &line, QString &error)
{
    DCB state{};
    state.DCBlength = sizeof state;
    if (!handle_ || !GetCommState(handle_, &state)) {
        error = SystemMessage(GetLastError());
        return false;
    }
    const bool hardwareFlow = line.flow == dvptools::FlowControl::Hardware;
    const bool softwareFlow = line.flow == dvptools::FlowControl::Software;
    state.BaudRate = DWORD(line.baud);
    state.ByteSize = BYTE(line.dataBits);
    state.Parity = ParityOf(line.parity);
    state.fParity = line.parity != 'N';
    state.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fOutxCtsFlow = hardwareFlow;
    state.fRtsControl = hardwareFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    state.fOutxDsrFlow = FALSE;
    state.fDsrSensitivity = FALSE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fOutX = softwareFlow;
    state.fInX = softwareFlow;
    state.XonChar = kXon;
    state.XoffChar = kXoff;
    state.fNull = FALSE;
    state.fAbortOnError = FALSE;
    if (SetCommState(handle_, &state))
        return true;
    error = SystemMessage(GetLastError());
    return false;
}

bool ComPort::setReadTimeout(int timeoutMs)
{
    if (timeoutMs == readTimeoutMs_)
        return true;
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(handle_, &timeouts))
        return fail();
    timeouts.ReadIntervalTimeout = kQuietGapMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = DWORD(timeoutMs);
    if (!SetCommTimeouts(handle_, &timeouts))
        return fail();
    readTimeoutMs_ = timeoutMs;
    return true;
}

bool ComPort::read(QByteArray &into, int maxBytes, int timeoutMs)
{
    if (!handle_)
        return false;
    // A zero total time-out would mean none at all.
    if (!setReadTimeout(timeoutMs > 0 ? timeoutMs : 1))
        return false;
    const int start = into.size();
    into.resize(start + maxBytes);
    DWORD got = 0;
    const bool ok = ReadFile(handle_, into.data() + start, DWORD(maxBytes), &got, nullptr);
    into.resize(start + int(got));
    return ok || fail();
}

bool ComPort::write(const QByteArray &bytes)
{
    if (!handle_)
        return false;
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
        return fail();
    return written == DWORD(bytes.size());
}

void ComPort::discardInput()
{
    if (handle_)
        PurgeComm(handle_, PURGE_RXCLEAR);
}

} // namespace dvpwin32
