// Where the PLC answers reads, as the protocol numbers it: each run of
// addresses one read function may name in one request. Whoever chooses how
// much to read around a block (spare elements that tell its reply from
// another's) stays inside the run of the block's first address.
#pragma once

namespace dvp {

struct ReadArea {
    int function;
    int first; // protocol addresses [first, end)
    int end;
    // Data bytes per element in a reply; 0 for points, packed 8 to a byte.
    int unitBytes;
    int maxQuantity; // elements one request may ask for
};

// The run of function holding [address, address + quantity), or null.
const ReadArea *FindReadArea(int function, int address, int quantity);

// Data bytes of a read reply to quantity elements of area.
int ReadReplyBytes(const ReadArea &area, int quantity);

} // namespace dvp
