// The one settings block shared by the dialog and the workers. It is a
// plain global rather than an object handed around because both sides of
// the program reach for it at unrelated moments (edits, clicks, records).
#include "engine/gen_settings.h"

GenSettingsRecord GenSettings;

void ResetGenSettings() {
    const GenSettingsRecord start;
    GenSettings.textRecordCount = start.textRecordCount;
    GenSettings.textRecordLength = start.textRecordLength;
    GenSettings.textDataSize = start.textDataSize;
    GenSettings.textMode.store(start.textMode.load());
    GenSettings.csvRecordCount = start.csvRecordCount;
    GenSettings.csvFieldCount = start.csvFieldCount;
    GenSettings.csvFieldLength = start.csvFieldLength;
    GenSettings.csvRecordLength = start.csvRecordLength;
    GenSettings.csvDataSize = start.csvDataSize;
    GenSettings.csvMode.store(start.csvMode.load());
}
