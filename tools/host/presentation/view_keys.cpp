#include "tools/host/presentation/view_keys.h"

namespace dvphost {

namespace {

struct KeySequence {
    const char *bytes;
    ViewKey key;
};

// As xterm, the Linux console and tmux send them, in their normal and their
// application cursor modes.
constexpr KeySequence kSequences[] = {
    {"\x1b[5~", ViewKey::PreviousPage},   {"\x1b[6~", ViewKey::NextPage},
    {"\x1b[H", ViewKey::FirstPage},       {"\x1bOH", ViewKey::FirstPage},
    {"\x1b[1~", ViewKey::FirstPage},      {"\x1b[7~", ViewKey::FirstPage},
    {"\x1b[F", ViewKey::LastPage},        {"\x1bOF", ViewKey::LastPage},
    {"\x1b[4~", ViewKey::LastPage},       {"\x1b[8~", ViewKey::LastPage},
    {"\x1b[B", ViewKey::NextStation},     {"\x1bOB", ViewKey::NextStation},
    {"\x1b[A", ViewKey::PreviousStation}, {"\x1bOA", ViewKey::PreviousStation},
    {"\x1b[C", ViewKey::NextPage},        {"\x1bOC", ViewKey::NextPage},
    {"\x1b[D", ViewKey::PreviousPage},    {"\x1bOD", ViewKey::PreviousPage},
};

// Sequences end at their final byte; those not in the table are dropped.
bool SequenceEnded(const QByteArray &sequence, QList<ViewKey> &keys)
{
    if (sequence.size() < 2)
        return false;
    if (sequence.at(1) != '[' && sequence.at(1) != 'O')
        return true; // a lone escape, or one we do not know: dropped
    const char last = sequence.at(sequence.size() - 1);
    const bool ended = sequence.at(1) == 'O' ? sequence.size() == 3
                                             : sequence.size() > 2 && last >= '@' && last <= '~';
    if (!ended)
        return sequence.size() >= 8; // too long to be one we know
    for (const KeySequence &known : kSequences) {
        if (sequence == known.bytes)
            keys.append(known.key);
    }
    return true;
}

} // namespace

QList<ViewKey> KeyDecoder::decode(const QByteArray &bytes)
{
    QList<ViewKey> keys;
    for (const char byte : bytes) {
        if (!pending_.isEmpty()) {
            pending_.append(byte);
            if (SequenceEnded(pending_, keys))
                pending_.clear();
            continue;
        }
        switch (byte) {
        case '\x1b': pending_.append(byte); break;
        case ' ':
        case 'j': keys.append(ViewKey::NextPage); break;
        case 'k': keys.append(ViewKey::PreviousPage); break;
        case 't':
        case 'T': keys.append(ViewKey::ToggleTrends); break;
        case 's':
        case 'S': keys.append(ViewKey::ToggleSigned); break;
        case 'q':
        case 'Q': keys.append(ViewKey::Quit); break;
        default: break;
        }
    }
    return keys;
}

} // namespace dvphost
