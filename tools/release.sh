#!/usr/bin/env bash
# Makes every artifact of a release into dist/: the two Debian packages
# (morvane with the dialog, morvane-cli for servers), the 64-bit Windows
# installer and portable zip (cross-built with MinGW-w64, packed with
# NSIS), and SHA256SUMS beside them. Each is built afresh in build-release/
# without tests or benchmarks; the version is the one in project() of
# CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

tools/setup.sh
tools/setup.sh g++-mingw-w64-x86-64-posix nsis

out=build-release
dist=dist
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF)
cmake -S . -B "$out/linux" "${release[@]}"
cmake -S . -B "$out/linux-cli" "${release[@]}" -DMORVANE_BUILD_GUI=OFF
cmake -S . -B "$out/windows" "${release[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

artifacts=()
for build in linux linux-cli; do
    cmake --build "$out/$build" --parallel
    rm -f "$out/$build"/*.deb
    (cd "$out/$build" && cpack -G DEB >/dev/null)
    artifacts+=("$out/$build"/*.deb)
done
rm -f "$out/windows"/*-setup.exe "$out/windows"/*.zip
cmake --build "$out/windows" --parallel --target installer portable_zip
artifacts+=("$out/windows"/*-setup.exe "$out/windows"/*.zip)

rm -rf "$dist"
mkdir -p "$dist"
cp -- "${artifacts[@]}" "$dist/"
(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "release in $dist/ ($((SECONDS - start)) s):"
ls -l "$dist"
