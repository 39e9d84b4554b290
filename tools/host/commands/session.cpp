#include "tools/host/commands/session.h"

#include "tools/host/presentation/output.h"

namespace dvphost {

bool TakeEvent(CommLoop &loop, CommEvent &event)
{
    if (!loop.events().pop(event, kEventWaitMs))
        return false;
    if (event.kind != CommEvent::Notice)
        return true;
    PrintError(event.error);
    return false;
}

} // namespace dvphost
