// Message-map dispatch, the same for every back end: a back end turns what
// its window system reports into a message, a notification code and a
// control id, and the maps decide which handler runs.
#include "platform/framework.h"

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, &entries[0]};
    return &map;
}

bool CCmdTarget::DispatchToMap(UINT message, UINT code, UINT id, MessageArgs& args) {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->handler; ++e) {
            if (e->message != message)
                continue;
            if (message == WM_COMMAND && (e->code != code || e->id != id))
                continue;
            e->handler(this, args);
            return true;
        }
    }
    return false;
}
