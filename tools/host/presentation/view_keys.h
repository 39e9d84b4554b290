// The keys of the live poll view, out of the bytes a terminal sends for
// them (a Windows console's key events are put in the same form): PgUp,
// PgDn, Home, End and the arrows as their escape sequences, the rest as
// characters. Pure.
#pragma once

#include <QByteArray>
#include <QList>

namespace dvphost {

enum class ViewKey {
    NextPage,
    PreviousPage,
    FirstPage,
    LastPage,
    NextStation,
    PreviousStation,
    ToggleTrends,
    ToggleSigned,
    Quit
};

class KeyDecoder {
public:
    // Keys completed by these bytes; a sequence cut between two reads is
    // finished by the next.
    QList<ViewKey> decode(const QByteArray &bytes);

private:
    QByteArray pending_; // an escape sequence begun
};

} // namespace dvphost
