// What the process settles before it reads its command line or opens a
// file: the standard descriptors and the file-size limit signal.
#pragma once

// On POSIX, each of descriptors 0, 1 and 2 that is closed gets /dev/null,
// opened the other way round (standard input for writing, the outputs for
// reading), so that no file the program opens later can take its number
// and receive messages meant for standard error, while reading or writing
// it still fails as on a closed descriptor (EBADF). SIGXFSZ is ignored, so
// that a write past a file-size limit fails with EFBIG and the run ends
// as a failure that says so, instead of the process dying silently.
// Nothing to do on Windows.
void SettleProcess();
