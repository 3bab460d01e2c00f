// Why a start command refuses to start a run, and what it tells the user.
// The command looks for the faults in the order of its checks (the field
// texts, then the values the recompute stored, then the path and the
// file), and tells the first it finds in its box (dialog_boxes.h).
// A refused start touches no file: the file is created only by the last
// check, and only when every check before it has passed.
#pragma once

enum class StartFault {
    None,
    // A field text that is not plain digits (after an optional '-').
    CountNotDigits,
    TextLengthNotDigits,
    FieldCountNotDigits,
    FieldLengthNotDigits,
    // A CSV count or field count past the dialog's 32-bit conversion.
    CountTooLarge,
    FieldCountTooLarge,
    // A CSV field length the recompute refuses (it tells it on every
    // change of a CSV field too).
    FieldLengthTooLong,
    // Values the recompute stores as typed but no run takes.
    NegativeCount,
    TextLengthOutOfRange,
    NegativeFieldCount,
    NegativeFieldLength,
    // A file whose size leaves the signed 64-bit range.
    FileTooLarge,
    // The path, and the file it names.
    NoPath,
    PathCharacters,
    FileBusy,
    CannotCreate, // told with the path and the system's reason after it
};

// A start command's verdict: the first fault, and for CannotCreate the
// errno of the failed create.
struct StartCheck {
    StartFault fault = StartFault::None;
    int error = 0;
};
