// std::random_device is not used: which source it reads is the library's
// choice (older MinGW runtimes gave a fixed sequence), and a key that
// repeats is the very fault this avoids.
#include "cli/fresh_key.h"

#include "platform/core/system_io.h"

std::optional<RunKey> FreshKey() {
    RunKey key;
    if (!platform::FillFromRandomSource(key.data(), sizeof key))
        return std::nullopt;
    return key;
}
