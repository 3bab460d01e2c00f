// One job: a TEXT or a CSV file to make, as a front end has it after its
// own conversions (the dialog's field texts, the command line's options).
// The job knows its sizes and the rules a run holds it to, so that no
// front end and no part of the run works these out for itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/char_mode.h"
#include "engine/job_defaults.h"

enum class JobKind { Text, Csv };

// How every record ends: CR LF, as the Windows loaders the files were first
// made for expect, or LF alone, as Linux data tools do. The characters
// drawn are the same either way.
enum class LineEnd { CrLf, Lf };

// The rule a job breaks.
enum class JobFault {
    None,
    // A run refuses these, and leaves the file alone.
    TextLengthOutOfRange, // TEXT record length outside 0 .. kMaxTextRecordLength
    FieldLengthNegative,  // CSV field length below 0
    FieldLengthTooLong,   // CSV field length above kMaxCsvFieldLength
    // A run takes these but makes no proper file of them.
    NoRecords,   // fewer than 1 record
    NoFields,    // CSV: fewer than 1 field
    EmptyRecord, // a record of no characters: TEXT length 0, one CSV field of length 0
    TooLarge,    // the file size leaves the signed 64-bit range
};

// The length rules a run applies to the settings it reads.
[[nodiscard]] JobFault TextLengthFault(std::int64_t length);
[[nodiscard]] JobFault FieldLengthFault(std::int64_t fieldLength);

// The draws of the records before record firstRecord (0-based) of a run
// whose records take drawsPerRecord = a x b draws each (every character is
// one draw): firstRecord x a x b. Nothing when firstRecord > 0 and a factor
// is negative or the product does not fit in 64 bits; 0 for firstRecord 0.
[[nodiscard]] std::optional<std::uint64_t> DrawsBefore(std::int64_t firstRecord, std::int64_t a,
                                                       std::int64_t b = 1);

// The defaults are the job every front end offers (engine/job_defaults.h).
struct Job {
    JobKind kind = JobKind::Text;
    std::int64_t records = kDefaultRecordCount;
    std::int64_t length = kDefaultTextRecordLength;    // TEXT: characters of a record, before CR LF
    std::int64_t fields = kDefaultCsvFieldCount;       // CSV: fields of a record
    std::int64_t fieldLength = kDefaultCsvFieldLength; // CSV: characters of a field
    CharMode mode = kDefaultCharMode;
    LineEnd lineEnd = LineEnd::CrLf;
    // CSV: the file begins with one line of column names, "f1,f2,...,fN"
    // and the line end, which is no record and takes no draws.
    bool header = false;

    bool operator==(const Job&) const = default;

    static Job Text(std::int64_t records, std::int64_t length, CharMode mode);
    static Job Csv(std::int64_t records, std::int64_t fields, std::int64_t fieldLength,
                   CharMode mode);

    // The sizes the dialog shows, computed with CheckedInt: a size beyond
    // the signed 64-bit range is its bound, and SizeFits says false.
    // Characters of a record before its line end: TEXT the length, CSV
    // (fieldLength + 1) x fields - 1 (-1 for no fields).
    std::int64_t RecordLength() const;
    // The line end's bytes: 2 for CR LF, 1 for LF.
    std::int64_t LineEndBytes() const { return lineEnd == LineEnd::Lf ? 1 : 2; }
    // RecordLength() + LineEndBytes(), the record with its line end.
    std::int64_t RecordBytes() const;
    // The header line's bytes with its line end: 0 without a header (and
    // for TEXT, which has none), and for CSV the names of fields 1 to
    // fields, the commas between them and the line end.
    std::int64_t HeaderBytes() const;
    // RecordBytes() where that is the exact count; nothing when a record's
    // bytes leave the signed 64-bit range.
    std::optional<std::int64_t> ExactRecordBytes() const;
    // HeaderBytes() + RecordBytes() x records: the bytes of the file for
    // every job without a fault (a CSV job of no fields gives the record count, as the
    // dialog's formula does, while its file is empty).
    std::int64_t FileBytes() const;
    bool SizeFits() const;
    // The whole records in the first bytes of the job's file: none before
    // the header line ends.
    std::int64_t WholeRecords(std::int64_t bytes) const;

    // The first rule of a run that the job breaks (the first three
    // faults), or None.
    [[nodiscard]] JobFault RunFault() const;
    // The first rule that a job must keep to make a file of at least one
    // non-empty record with a size that fits, in the order of JobFault.
    [[nodiscard]] JobFault FileFault() const;
    // A job that keeps the run's rules but has nothing to make: no
    // records, no CSV fields, or records of no characters (NoRecords,
    // NoFields or EmptyRecord first among its faults). Its run succeeds
    // without touching the target.
    bool MakesNothing() const;
};

// Where a byte of a job's file falls: the header line, or its record and
// inside the record a character (of the record for TEXT, of a field for
// CSV), a comma after a field, or the line end.
struct BytePlace {
    enum class What { Character, Comma, LineEnd, Header };
    std::int64_t record = 0; // 0-based, counted from the file's first record
    What what = What::Character;
    // CSV: the 0-based field of the character, or the field the comma
    // follows.
    std::int64_t field = 0;
    std::int64_t character = 0; // 0-based in the TEXT record, the CSV field or the header
};

// The place of the byte at offset (from 0) in a file of job's records,
// for a job with no FileFault and 0 <= offset (a byte of the header line
// is in record 0, What::Header); an offset past the last
// record gives a record beyond the job's count, as if the file went on.
BytePlace PlaceOfByte(const Job& job, std::int64_t offset);

// The name of CSV field (0-based) in the header line: "f" and its number
// from 1.
std::string HeaderName(std::int64_t field);
