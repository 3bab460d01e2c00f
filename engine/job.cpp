// Sizes go through the checked arithmetic of number_text, so that the
// dialog can show the bound of a size too large for 64 bits and the
// command line can refuse it, from the same computation. The record length
// is first taken as a plain value and the data size computed from it, as
// the dialog's two displays are, so that both front ends tell the same
// figures for the same job.
#include "engine/job.h"

#include <algorithm>
#include <limits>

#include "engine/number_text.h"

namespace {

// The last field has no comma after it, hence the -1: 32 fields of 8 give 9 x 32 - 1 = 287.
CheckedInt RecordLengthOf(const Job& job) {
    if (job.kind == JobKind::Text)
        return {job.length};
    return CheckedAdd(CheckedMul(CheckedAdd({job.fieldLength}, 1), job.fields), -1);
}

CheckedInt RecordBytesOf(const Job& job) {
    return CheckedAdd(RecordLengthOf(job), job.LineEndBytes());
}

// "f1,f2,...,fN" and the line end: an "f" and a comma (or the line end)
// for each name, and the digits of 1 to N, counted by how many digits
// they have.
CheckedInt HeaderBytesOf(const Job& job) {
    // Returning here for fewer than one field also keeps the line end from being counted, so such
    // a job has a header of 0 bytes.
    if (job.kind != JobKind::Csv || !job.header || job.fields < 1)
        return {0};
    // Two bytes a name cover its "f" and a comma; the last name has the line end in place of a
    // comma, hence the -1. Twelve fields with CR LF give 24 + 1 = 25 here, then 9 x 1 and 3 x 2
    // digits below, 40 in all.
    CheckedInt bytes = CheckedAdd(CheckedMul({job.fields}, 2), job.LineEndBytes() - 1);
    std::int64_t low = 1; // the least number of digits digits
    for (int digits = 1; low <= job.fields; ++digits) {
        // From low = 10^18 on, low * 10 would overflow, so the last range ends at the type's
        // maximum instead.
        const std::int64_t high = low > std::numeric_limits<std::int64_t>::max() / 10
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : low * 10 - 1;
        bytes = CheckedAdd(bytes, CheckedMul({std::min(high, job.fields) - low + 1}, digits).value);
        // Adding 1 to this high would overflow, so the loop has to end here and not by its
        // condition.
        if (high == std::numeric_limits<std::int64_t>::max())
            break;
        low = high + 1;
    }
    return bytes;
}

// Only plain values of the record length and the header go in, so an overflow in either does not
// mark this result; SizeFits therefore asks about each size separately.
CheckedInt FileBytesOf(const Job& job) {
    return CheckedAdd(
        CheckedMul(CheckedAdd({RecordLengthOf(job).value}, job.LineEndBytes()), job.records),
        HeaderBytesOf(job).value);
}

} // namespace

JobFault TextLengthFault(std::int64_t length) {
    return length < 0 || length > kMaxTextRecordLength ? JobFault::TextLengthOutOfRange
                                                       : JobFault::None;
}

JobFault FieldLengthFault(std::int64_t fieldLength) {
    if (fieldLength < 0)
        return JobFault::FieldLengthNegative;
    if (fieldLength > kMaxCsvFieldLength)
        return JobFault::FieldLengthTooLong;
    return JobFault::None;
}

std::optional<std::uint64_t> DrawsBefore(std::int64_t firstRecord, std::int64_t a, std::int64_t b) {
    // This comes before the sign checks, so record 0 gives 0 even with a negative factor.
    if (firstRecord == 0)
        return 0;
    if (firstRecord < 0 || a < 0 || b < 0)
        return std::nullopt;
    std::uint64_t product = std::uint64_t(firstRecord);
    for (const std::uint64_t factor : {std::uint64_t(a), std::uint64_t(b)}) {
        // Dividing the limit tests for overflow before the multiplication can wrap; a zero factor
        // skips the division and makes the product 0.
        if (factor != 0 && product > std::numeric_limits<std::uint64_t>::max() / factor)
            return std::nullopt;
        product *= factor;
    }
    return product;
}

// Line end, header and the CSV members keep their defaults; a caller sets them afterwards, and
// operator== compares them even for TEXT.
Job Job::Text(std::int64_t records, std::int64_t length, CharMode mode) {
    Job job;
    job.kind = JobKind::Text;
    job.records = records;
    job.length = length;
    job.mode = mode;
    return job;
}

Job Job::Csv(std::int64_t records, std::int64_t fields, std::int64_t fieldLength, CharMode mode) {
    Job job;
    job.kind = JobKind::Csv;
    job.records = records;
    job.fields = fields;
    job.fieldLength = fieldLength;
    job.mode = mode;
    return job;
}

std::int64_t Job::RecordLength() const {
    return RecordLengthOf(*this).value;
}

std::int64_t Job::RecordBytes() const {
    return RecordBytesOf(*this).value;
}

std::int64_t Job::HeaderBytes() const {
    return HeaderBytesOf(*this).value;
}

std::optional<std::int64_t> Job::ExactRecordBytes() const {
    const CheckedInt bytes = RecordBytesOf(*this);
    if (bytes.saturated)
        return std::nullopt;
    return bytes.value;
}

std::int64_t Job::FileBytes() const {
    return FileBytesOf(*this).value;
}

bool Job::SizeFits() const {
    return !RecordLengthOf(*this).saturated && !RecordBytesOf(*this).saturated &&
           !HeaderBytesOf(*this).saturated && !FileBytesOf(*this).saturated;
}

std::int64_t Job::WholeRecords(std::int64_t bytes) const {
    const std::int64_t headerBytes = HeaderBytes();
    const std::int64_t recordBytes = RecordBytes();
    // The divisor can be 0, as for a CSV job of no fields with LF (-1 + 1). The result is not
    // capped at the job's record count.
    return bytes <= headerBytes || recordBytes <= 0 ? 0 : (bytes - headerBytes) / recordBytes;
}

JobFault Job::RunFault() const {
    return kind == JobKind::Text ? TextLengthFault(length) : FieldLengthFault(fieldLength);
}

// The order matters: once lengths and counts have passed, a record length of 0 can only mean an
// empty record, and MakesNothing relies on a length fault being reported ahead of a missing record
// or field.
JobFault Job::FileFault() const {
    if (const JobFault fault = RunFault(); fault != JobFault::None)
        return fault;
    if (records < 1)
        return JobFault::NoRecords;
    if (kind == JobKind::Csv && fields < 1)
        return JobFault::NoFields;
    if (RecordLength() == 0)
        return JobFault::EmptyRecord;
    if (!SizeFits())
        return JobFault::TooLarge;
    return JobFault::None;
}

bool Job::MakesNothing() const {
    const JobFault fault = FileFault();
    return fault == JobFault::NoRecords || fault == JobFault::NoFields ||
           fault == JobFault::EmptyRecord;
}

// With two fields of 3, CR LF and no header, a record is 9 bytes: offset 12 is byte 3 of record 1,
// the comma after field 0, and offset 16 is byte 7, its line end.
BytePlace PlaceOfByte(const Job& job, std::int64_t offset) {
    const std::int64_t recordBytes = job.RecordBytes();
    BytePlace place;
    const std::int64_t headerBytes = job.HeaderBytes();
    if (offset < headerBytes) {
        place.what = BytePlace::What::Header;
        place.character = offset;
        return place;
    }
    offset -= headerBytes;
    place.record = offset / recordBytes;
    const std::int64_t at = offset % recordBytes;
    // Testing the line end first means the last field never reports a comma.
    if (at >= job.RecordLength()) {
        place.what = BytePlace::What::LineEnd;
    } else if (job.kind == JobKind::Text) {
        place.character = at;
    } else {
        // Each field is taken together with its comma, so a remainder equal to the field length is
        // the comma itself; with fields of length 0 every byte before the line end is one.
        place.field = at / (job.fieldLength + 1);
        place.character = at % (job.fieldLength + 1);
        if (place.character == job.fieldLength)
            place.what = BytePlace::What::Comma;
    }
    return place;
}

// HeaderBytesOf counts these names without building them, so a change to their form must be made
// there too, or the record offsets shift.
std::string HeaderName(std::int64_t field) {
    std::string name(1, 'f');
    name += std::to_string(field + 1);
    return name;
}
