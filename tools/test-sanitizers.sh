#!/usr/bin/env bash
# Builds the engine, morvane-cli and their tests twice more, with
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan) and with
# ThreadSanitizer (build-tsan), and runs those tests; any report fails the
# run. The dialog is left out: it needs Qt, and these builds are for the
# code that runs on every platform.
#
# The ASan build keeps the run-time choice of the vector kernels, so that
# the kernels this machine has are checked too. The TSan build has none:
# the TSan runtime must be up before any code of the program runs, and a
# portable-only build leaves nothing to choose early.
#
#   tools/test-sanitizers.sh            both builds
#   tools/test-sanitizers.sh asan       one of them (asan or tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

# The package tests pack the program as built; a sanitized program is not
# one to pack. The completion test, the source checks and the documents'
# examples (which check what the documents say, some fifty runs of the
# program, minutes under the thread sanitizer) do not depend on the build.
exclude='^(package_|bash_completion$|source_|doc_examples$)'

# -O1 -g1: the sanitizers' own advice for speed with readable reports, and
# a build that takes CI a good deal less time than -O2 -g. A warning fails
# the build, as in tools/test.sh.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
    -DMORVANE_BUILD_GUI=OFF -DMORVANE_BUILD_BENCH=OFF -DMORVANE_WERROR=ON)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run() { # NAME FLAGS EXCLUDE CMAKE-ARGS...
    local name=$1 flags=$2 skip=$3
    shift 3
    local start=$SECONDS
    cmake -S . -B "build-$name" "${common[@]}" "$@" \
        -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "build-$name" --parallel
    ctest --test-dir "build-$name" --output-on-failure --timeout 900 -j2 -E "$skip"
    echo "$name build and tests: $((SECONDS - start)) s"
}

which=${1:-all}
if [[ $which == all || $which == asan ]]; then
    # GCC from 12 on, instrumenting for ASan at -O1, takes the states that
    # <regex> builds for maybe uninitialized (GCC bug 105616): that warning
    # is left to the other builds, which see the same code.
    run asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -Wno-maybe-uninitialized" "$exclude"
fi
if [[ $which == all || $which == tsan ]]; then
    # The threads are the run's helper and verify's maker, both met in
    # process by the engine and command-line tests. The tests that start
    # the built program for its signals, terminals and pipes run the same
    # threads again and add minutes under TSan; they run under ASan, as do
    # the generator's own tests, which have no thread to check, and the
    # runs short of memory, whose threads the other run tests meet.
    run tsan "-fsanitize=thread" "$exclude|^(CliProcessTest|PartsProcessTest|CliFaultTest)\\.|^cli_parts_parallel$|^(Mt64Jump|Mt19937_64|RunMemoryTest)\\." \
        -DMORVANE_RUNTIME_DISPATCH=OFF
fi
