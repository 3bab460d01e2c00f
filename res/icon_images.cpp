// The program icon lives in Qt's resource system as one PNG per size (the
// images are compiled in by res/CMakeLists.txt). The group lists them largest
// first, the order of the icon's directory, so a caller that wants one
// size can take the first that fits.
#include "platform/dialog_template.h"
#include "res/resource.h"

#include <iterator>

namespace {

constexpr const char* kMainIconImages[] = {
    ":/morvane/icon-128.png", ":/morvane/icon-64.png", ":/morvane/icon-48.png",
    ":/morvane/icon-32.png",  ":/morvane/icon-22.png", ":/morvane/icon-16.png",
};

} // namespace

const char* const* FindIconImages(UINT id, std::size_t* count) {
    if (id != IDR_MAINFRAME) {
        if (count) {
            *count = 0;
        }
        return nullptr;
    }
    if (count) {
        *count = std::size(kMainIconImages);
    }
    return kMainIconImages;
}
