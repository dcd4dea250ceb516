// The checks of the small test programs that are built with ThreadSanitizer alone, outside the
// test framework (which is not built with that sanitizer): a failed check prints what failed and
// is counted, and the program's exit status says whether any failed.
#pragma once

#include <cstdio>

namespace plain_check {

inline int failures = 0;

inline void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
}

}  // namespace plain_check
