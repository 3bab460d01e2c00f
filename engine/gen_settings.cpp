// The one settings block shared by the dialog and the workers. It is a
// plain global rather than an object handed around because both sides of
// the program reach for it at unrelated moments (edits, clicks, records).
#include "engine/gen_settings.h"

GenSettingsRecord GenSettings;
