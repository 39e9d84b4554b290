// Frames carry a station's low 8 bits; those of 0 address every station, and
// none answers.
#pragma once

namespace dvp {

constexpr int StationOnWire(int station)
{
    return station & 0xFF;
}

constexpr bool IsBroadcastStation(int station)
{
    return StationOnWire(station) == 0;
}

} // namespace dvp
