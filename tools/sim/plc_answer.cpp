#include "tools/sim/plc_answer.h"

#include "tools/sim/plc_ascii.h"
#include "tools/sim/plc_binary.h"
#include "tools/sim/plc_modbus.h"

#include <optional>

namespace dvpsim {

namespace {

constexpr int kBroadcastStation = 0;

// A request whose envelope checked out, in either frame form.
struct Decoded {
    int station = 0;
    QByteArray pdu;                      // Modbus ASCII: function and fields
    std::optional<BinaryRequest> binary; // binary variant
};

std::optional<Decoded> Decode(const QByteArray &request)
{
    Decoded decoded;
    if (StartsAsciiFrame(request)) {
        const auto message = DecodeAsciiFrame(request);
        if (!message)
            return std::nullopt;
        decoded.station = uint8_t(message->at(0));
        decoded.pdu = message->mid(1);
        return decoded;
    }
    decoded.binary = DecodeBinaryFrame(request);
    if (!decoded.binary)
        return std::nullopt;
    decoded.station = decoded.binary->station;
    return decoded;
}

QByteArray Execute(PlcMemory &memory, const Decoded &decoded)
{
    return decoded.binary ? ExecuteBinary(memory, *decoded.binary)
                          : ExecutePdu(memory, decoded.pdu);
}

QByteArray WithStation(int station, const QByteArray &pdu)
{
    return EncodeAsciiFrame(QByteArray(1, char(station)) + pdu);
}

} // namespace

QByteArray Answer(PlcLine &line, const QByteArray &request)
{
    const auto decoded = Decode(request);
    if (!decoded)
        return {};
    if (decoded->station == kBroadcastStation) {
        for (PlcMemory &memory : line)
            Execute(memory, *decoded);
        return {};
    }
    const auto station = line.find(decoded->station);
    if (station == line.end())
        return {};
    return WithStation(decoded->station, Execute(*station, *decoded));
}

QByteArray AnswerWithException(const PlcLine &line, const QByteArray &request, int code)
{
    const auto decoded = Decode(request);
    if (!decoded || decoded->station == kBroadcastStation || !line.contains(decoded->station))
        return {};
    const int function =
        decoded->binary ? BinaryReplyFunction(*decoded->binary) : uint8_t(decoded->pdu.at(0));
    return WithStation(decoded->station, ExceptionPdu(function, code));
}

} // namespace dvpsim
