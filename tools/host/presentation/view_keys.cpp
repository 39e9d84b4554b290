#include "tools/host/presentation/view_keys.h"

namespace dvphost {

namespace {

// ESC [ 5 ~ and ESC [ 6 ~; other sequences end at their final byte and are
// dropped.
bool SequenceEnded(const QByteArray &sequence, QList<ViewKey> &keys)
{
    if (sequence.size() < 2)
        return false;
    if (sequence.at(1) != '[' && sequence.at(1) != 'O')
        return true; // a lone escape, or one we do not know: dropped
    const char last = sequence.at(sequence.size() - 1);
    if (sequence.size() == 2 || !(last >= '@' && last <= '~'))
        return sequence.size() >= 8; // too long to be one we know
    if (sequence == "\x1b[5~")
        keys.append(ViewKey::PreviousPage);
    else if (sequence == "\x1b[6~")
        keys.append(ViewKey::NextPage);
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
        case 'q':
        case 'Q': keys.append(ViewKey::Quit); break;
        default: break;
        }
    }
    return keys;
}

} // namespace dvphost
