#!/usr/bin/env bash
# Makes every artifact of a release into dist/: the two Debian packages
# (morvane with the dialog, morvane-cli for servers), the 64-bit Windows
# installer and portable zip (cross-built with MinGW-w64, packed with
# NSIS), and SHA256SUMS beside them. Each is built afresh in build-release/
# without tests or benchmarks; the version is the one in project() of
# CMakeLists.txt.
#
# tools/release.sh --from-test-builds packages the builds that tools/test.sh
# and tools/test-windows.sh keep (build/ and build-windows/, brought up to
# date first) instead of building the dialog program twice more: what CI
# does, where those builds were just made from the same tree. The tests in
# them are never installed, so the packages hold the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

tools/setup.sh
tools/setup.sh g++-mingw-w64-x86-64-posix nsis

out=build-release
dist=dist
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF)
linux=$out/linux
windows=$out/windows
if [[ ${1:-} == --from-test-builds ]]; then
    linux=build
    windows=build-windows
    for build in "$linux" "$windows"; do
        [[ -f $build/CMakeCache.txt ]] ||
            { echo "$build is missing: run tools/test.sh and tools/test-windows.sh first" >&2; exit 1; }
        # Configured again: makensis may have come since (just installed).
        cmake -S . -B "$build" >/dev/null
    done
elif (($#)); then
    echo "usage: tools/release.sh [--from-test-builds]" >&2
    exit 2
else
    cmake -S . -B "$linux" "${release[@]}"
    cmake -S . -B "$windows" "${release[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
fi
# The package for servers has no dialog: a build of its own, small.
cmake -S . -B "$out/linux-cli" "${release[@]}" -DMORVANE_BUILD_GUI=OFF

artifacts=()
for build in "$linux" "$out/linux-cli"; do
    cmake --build "$build" --parallel
    rm -f "$build"/*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    artifacts+=("$build"/*.deb)
done
rm -f "$windows"/*-setup.exe "$windows"/*.zip
cmake --build "$windows" --parallel --target installer portable_zip
artifacts+=("$windows"/*-setup.exe "$windows"/*.zip)

rm -rf "$dist"
mkdir -p "$dist"
cp -- "${artifacts[@]}" "$dist/"
(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "release in $dist/ ($((SECONDS - start)) s):"
ls -l "$dist"
