// std::random_device is not used: which source it reads is the library's
// choice (older MinGW runtimes gave a fixed sequence), and a key that
// repeats is the very fault this avoids.
#include "cli/fresh_key.h"

#include <cerrno>
#include <cstddef>

#ifdef _WIN32
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

std::optional<RunKey> FreshKey() {
    RunKey key;
    constexpr std::size_t kBytes = sizeof key;
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(key.data()), ULONG(kBytes),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0)
        return std::nullopt;
    return key;
#else
    auto* bytes = reinterpret_cast<unsigned char*>(key.data());
    std::size_t got = 0;
    while (got < kBytes) {
        const ssize_t n = getrandom(bytes + got, kBytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        got += std::size_t(n);
    }
    return key;
#endif
}
