// libFuzzer entry point: every input is a game; a broken invariant aborts, so that libFuzzer
// keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "harness.h"

// AddressSanitizer's settings while fuzzing, where every game makes thousands of short strings:
// allocation and release stacks of 4 frames (the stack of a bad access is always whole; replay
// the input with ASAN_OPTIONS=malloc_context_size=30 for deeper ones), and a quarantine of
// 16 MiB, far more than one game frees, so that a use after free within a game is still caught.
// ASAN_OPTIONS, when set, has the last word.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=4:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = selvarn::fuzz::RunInput(data, size);
    if (result.violation) {
        std::fprintf(stderr, "invariant broken: %s\n", result.violation->c_str());
        std::abort();
    }
    return 0;
}
