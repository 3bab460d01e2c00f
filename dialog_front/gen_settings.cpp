// The one settings block shared by the dialog and the workers. It is a
// plain global rather than an object handed around because both sides of
// the program reach for it at unrelated moments (edits, clicks, records).
// What goes into it and comes out of it is a Job, so that the sizes and
// rules stay the job's.
#include "dialog_front/gen_settings.h"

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

void StoreJobShape(const Job& job, GenSettingsRecord& settings) {
    if (job.kind == JobKind::Text) {
        settings.textRecordCount = job.records;
        settings.textRecordLength = job.length;
    } else {
        settings.csvRecordCount = job.records;
        settings.csvFieldCount = job.fields;
        settings.csvFieldLength = job.fieldLength;
    }
}

void StoreJob(const Job& job, GenSettingsRecord& settings) {
    StoreJobShape(job, settings);
    if (job.kind == JobKind::Text) {
        settings.textDataSize = job.FileBytes();
        settings.textMode.store(job.mode);
    } else {
        settings.csvRecordLength = job.RecordLength();
        settings.csvDataSize = job.FileBytes();
        settings.csvMode.store(job.mode);
    }
}

Job StoredJob(const GenSettingsRecord& settings, JobKind kind) {
    if (kind == JobKind::Text)
        return Job::Text(settings.textRecordCount, settings.textRecordLength,
                         settings.textMode.load());
    return Job::Csv(settings.csvRecordCount, settings.csvFieldCount, settings.csvFieldLength,
                    settings.csvMode.load());
}
