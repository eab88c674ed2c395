#pragma once

#include <string>

/// Standard output as rtrender leaves it. What was printed there is what was
/// asked for, so losing any of it (a full disk, a closed descriptor) is a
/// failure, not a success with less output.
namespace StandardOutput {

/// Flushes what stdio holds, and keeps the cause of a write that failed.
void flush();

/// flush(), then why something printed on standard output did not reach it,
/// in the system's words; empty when all of it did.
std::string failure();

/// The exit status once standard output is known: `status` itself, or 1 when
/// standard output lost what it was given, which outranks the statuses that
/// report a finished run (0, and the 4, 5 and 6 of findings and differences).
int exitStatus(int status, const std::string& failure);

} // namespace StandardOutput
