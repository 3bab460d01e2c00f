// The boundary floor(K x R / N) is worked out without a wider integer
// type: K x R can pass 64 bits for the largest jobs, and the engine stays
// within standard C++. Splitting R = q x N + r gives K x q + floor(K x r /
// N), where the last product, below N x N, is formed in two 64-bit halves
// and divided by schoolbook long division a bit at a time; its 128 steps
// cost nothing next to a run.
#include "cli/parts.h"

#include <limits>

#include "cli/numbers.h"
#include "engine/digit_groups.h"

namespace {

// floor(a x b / c) for a, b < c (so the result is below c).
std::uint64_t MulDivSmall(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // The 128-bit product as high and low words, from 32-bit halves.
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t middle1 = aHigh * bLow;
    const std::uint64_t middle2 = aLow * bHigh;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t carry =
        ((lowLow >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu)) >> 32;
    const std::uint64_t high = highHigh + (middle1 >> 32) + (middle2 >> 32) + carry;
    const std::uint64_t low = a * b;

    // Long division; the remainder stays below c, so it fits in 64 bits
    // together with the bit shifted in, once the overflow bit is kept.
    std::uint64_t quotient = 0, remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool top = (remainder >> 63) != 0;
        const std::uint64_t next = bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1;
        remainder = (remainder << 1) | next;
        quotient <<= 1;
        if (top || remainder >= c) {
            remainder -= c;
            quotient |= 1;
        }
    }
    return quotient;
}

} // namespace

std::int64_t PartBoundary(std::int64_t records, std::int64_t parts, std::int64_t k) {
    const std::uint64_t n = std::uint64_t(parts);
    const std::uint64_t q = std::uint64_t(records) / n;
    const std::uint64_t r = std::uint64_t(records) % n;
    if (std::uint64_t(k) == n)
        return records;
    return std::int64_t(std::uint64_t(k) * q + MulDivSmall(std::uint64_t(k), r, n));
}

PartRange PartOf(const CliJob& job) {
    PartRange range;
    range.parts = job.parts;
    range.part = job.part;
    range.firstRecord = PartBoundary(job.records, job.parts, job.part);
    range.records = PartBoundary(job.records, job.parts, job.part + 1) - range.firstRecord;
    // Within the whole file, whose size fits.
    const std::int64_t header = job.HeaderBytes();
    range.firstByte = range.firstRecord * job.RecordBytes() + (range.part > 0 ? header : 0);
    range.wholeFileBytes = range.records * job.RecordBytes() + (range.part > 0 ? 0 : header);
    range.bytes = range.records * job.RecordBytes() + header;
    return range;
}

std::int64_t PartFilesBytes(const CliJob& job) {
    // Each part holds a record at least and so is larger than the header
    // line: the sum stays below the file size times two, within 64 bits
    // for any job whose file is below half the range. Past that, the bound.
    const std::int64_t header = job.HeaderBytes();
    const std::int64_t more = job.parts - 1;
    if (header > 0 && more > (std::numeric_limits<std::int64_t>::max() - job.FileBytes()) / header)
        return std::numeric_limits<std::int64_t>::max();
    return job.FileBytes() + more * header;
}

Job PartJob(const CliJob& job, const PartRange& part) {
    Job alone = job;
    alone.records = part.records;
    return alone;
}

std::string ReadPartCount(const std::string& partsText, CliJob& job) {
    // A part holds one record at least.
    const auto parts = ParseWholeNumber(partsText, 1, job.records);
    if (!parts)
        return RangeRefusal("--parts", partsText, 1, job.records, ", the record count");
    job.parts = *parts;
    return "";
}

std::string ReadPartOptions(bool partsGiven, const std::string& partsText, bool partGiven,
                            const std::string& partText, CliJob& job) {
    if (!partsGiven && !partGiven)
        return "";
    if (!partGiven)
        return "--parts: give --part too, the number of the part to make (0 to N-1)";
    if (!partsGiven)
        return "--part: give --parts too, the number of parts the job is split into";
    const std::string refusal = ReadPartCount(partsText, job);
    if (!refusal.empty())
        return refusal;
    const std::int64_t parts = job.parts;
    const auto part = ParseWholeNumber(partText, 0, parts - 1);
    if (!part)
        return RangeRefusal("--part", partText, 0, parts - 1,
                            ", one less than --parts " + DigitGroups(parts));
    if (parts > 1 && !job.key)
        return "--parts " + DigitGroups(parts) +
               ": give the key with --key or --seed, the same for every part, so that the "
               "parts join into one file";
    job.part = *part;
    return "";
}

std::string PartText(const PartRange& part) {
    if (part.Whole())
        return "";
    return "part " + DigitGroups(part.part) + " of " + DigitGroups(part.parts) + " (records " +
           DigitGroups(part.firstRecord + 1) + " to " +
           DigitGroups(part.firstRecord + part.records) + ")";
}

std::string PartDryRunText(const PartRange& part) {
    if (part.Whole())
        return "";
    std::string text = "part           " + DigitGroups(part.part) + " of " +
                       DigitGroups(part.parts) + " (numbered from 0)\n";
    text += "first record   " + DigitGroups(part.firstRecord + 1) + "\n";
    text += "records        " + DigitGroups(part.records) + "\n";
    text += "byte range     " + DigitGroups(part.firstByte) + " to " +
            DigitGroups(part.firstByte + part.wholeFileBytes - 1) + " (" +
            DigitGroups(part.wholeFileBytes) + " bytes)\n";
    if (part.bytes != part.wholeFileBytes)
        text += "part file      " + DigitGroups(part.bytes) +
                " bytes, the header line and the records\n";
    return text;
}
