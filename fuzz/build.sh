#!/usr/bin/env bash
# Builds the libFuzzer programs into build/fuzz with clang (Debian's clang-14 and libclang-rt-14-dev), apart from the
# CMake flavours, so the ordinary builds need no clang. Usage: fuzz/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out/obj"
cxx=${CXX_FUZZ:-clang++-14}
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
       -Isrc -Ifuzz $(pkg-config --cflags Qt6Core Qt6Network nettle libzip)
       -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_USE_QSTRINGBUILDER)
libs=($(pkg-config --libs Qt6Core Qt6Network nettle) -lpthread)

sources=(src/platform/*.cpp src/settings/*.cpp src/ftp/*.cpp fuzz/FuzzTargets.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/obj/$(echo "${source%.cpp}" | tr / _).o"
  objects+=("$object")
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find src fuzz -name '*.h' -newer "$object" -print -quit)" ]; then
    echo "compile $source"
    "$cxx" "${flags[@]}" -c "$source" -o "$object" &
    # two at a time: the machine is shared
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  fi
done
wait

declare -A targets=([settings_file]=SettingsFile [stored_password]=StoredPassword [ftp_listing]=FtpListing
                    [ftp_replies]=FtpReplies [registry_file]=RegistryFile [certificate_pin]=CertificatePin)
for name in "${!targets[@]}"; do
  echo "link fuzz_$name"
  "$cxx" "${flags[@]/fuzzer-no-link/fuzzer}" -DQUARVO_FUZZ_TARGET="${targets[$name]}" fuzz/fuzz_main.cpp \
    "${objects[@]}" "${libs[@]}" -o "$out/fuzz_$name"
done
