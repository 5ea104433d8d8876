// libFuzzer entry point: every input is a game; a broken invariant aborts, so that libFuzzer
// keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = selvarn::fuzz::RunInput(data, size);
    if (result.violation) {
        std::fprintf(stderr, "invariant broken: %s\n", result.violation->c_str());
        std::abort();
    }
    return 0;
}
