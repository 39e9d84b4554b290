// One single-station driver reading 10 D words, driven through the exports
// as a host drives it, with a reply that the driver accepts every time.
#pragma once

#include "dvp_driver.h"

namespace dvpbench {

class WordReadExchange {
public:
    // Sets up the module's driver: settings, and D0:10 as the read list.
    WordReadExchange();

    // ComCommunication, the reply, DataCom; true when the reply was accepted.
    bool Run();

private:
    ComInfo info_{};
    QByteArray reply_;
};

} // namespace dvpbench
