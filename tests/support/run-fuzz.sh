#!/usr/bin/env bash
# Builds one libFuzzer target with clang (ASan and UBSan) from its sources and runs it for a bounded time.
# Usage: run-fuzz.sh SOURCE_DIR WORK_DIR SECONDS [TARGET]; TARGET is manifest (the default), layout, profile,
# catalogue, progress, signature, png or partrecord. Exits 77 (skipped) when clang or libFuzzer is missing.
set -euo pipefail
src=$1 work=$2 seconds=${3:-20} target=${4:-manifest}
clangxx=$(command -v clang++ || true)
[ -n "$clangxx" ] || { echo "clang++ not found: fuzzing skipped"; exit 77; }
compiler=("$clangxx")
if ccache=$(command -v ccache); then compiler=("$ccache" "$clangxx"); fi

common=("$src/common/TextHelpers.cpp" "$src/common/PathHelpers.cpp" "$src/common/FileHelpers.cpp" "$src/common/PngHeader.cpp")
flags=() libs=() extra=() max_len=4096
seed() { printf -- "$2" > "$work/corpus/$1"; }
mkdir -p "$work/corpus"
case "$target" in
manifest)
  sources=("$src/tests/acquisition/fuzz/ParseManifestFuzz.cpp" "$src/acquisition/ManifestParser.cpp")
  # Seeds: the shapes a manifest takes.
  seed seed1 '[s]\r\nurl=https://h/a.run,https://h/b.run\r\noff=https://h/full.zip'
  seed seed2 'url=A,B off=C'
  seed seed3 'url=,A'
  seed seed4 'url=A\noff=C'
  ;;
layout)
  toolkit=(backend/SdlBackend ToolkitContext MessageQueue WindowTable WindowServices WindowRegions UIBase UIManager UIInput
           UIControl UIAttributes UIContainer UILabel UIButton UICombo UIComboList UIEdit UIProgress UIRender
           UIControlRegistry UIStateImages UIDlgBuilder WindowImplBase WindowFrameRules UITesting)
  sources=("$src/tests/toolkit/fuzz/LayoutFuzz.cpp" "$src/tests/support/FontLibrarySanitizerSuppressions.cpp"
           "${common[@]}" "$src/platform/linux/RegularFile.cpp" "$src/platform/linux/Folders.cpp")
  for unit in "${toolkit[@]}"; do sources+=("$src/toolkit/$unit.cpp"); done
  read -r -a flags <<< "$(pkg-config --cflags sdl2 x11 xext cairo pangocairo pugixml)"
  read -r -a libs <<< "$(pkg-config --libs sdl2 x11 xext cairo pangocairo pugixml)"
  # No window is opened: the builder needs no display.
  export SDL_VIDEODRIVER=dummy
  for layout in "$src"/skin_anima/*.xml; do cp "$layout" "$work/corpus/$(basename "$layout")"; done
  # The builder gets the text after its first "<".
  for seedfile in "$work"/corpus/*.xml; do sed -i '1s/^<//' "$seedfile"; done
  max_len=16384
  ;;
profile)
  sources=("$src/tests/settings/fuzz/ProfileSectionFuzz.cpp" "$src/settings/ProfileSection.cpp" "${common[@]}"
           "$src/platform/linux/RegularFile.cpp")
  cp "$src/skin_anima/Config.ini" "$work/corpus/Config.ini"
  seed seed1 '\xff\xfe[\x00C\x00o\x00n\x00f\x00i\x00g\x00]\x00\r\x00\n\x00a\x00=\x00b\x00'
  seed seed2 '\xef\xbb\xbf[config]\r\n a = b \r\n[Config]\r\nc=d'
  ;;
catalogue)
  sources=("$src/tests/settings/fuzz/MessageCatalogueFuzz.cpp" "$src/settings/MessageCatalogue.cpp" "${common[@]}")
  # Seeds: an empty catalogue in either byte order, and one entry with a header.
  seed seed1 '\xde\x12\x04\x95\x00\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00'
  seed seed2 '\x95\x04\x12\xde\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x00\x1c'
  seed seed3 '\xde\x12\x04\x95\x00\x00\x00\x00\x02\x00\x00\x00\x1c\x00\x00\x00\x2c\x00\x00\x00\x00\x00\x00\x00\x3c\x00\x00\x00\x00\x00\x00\x00\x3c\x00\x00\x00\x01\x00\x00\x00\x3d\x00\x00\x00\x13\x00\x00\x00\x3f\x00\x00\x00\x01\x00\x00\x00\x53\x00\x00\x00\x00a\x00charset=UTF-8\nxyz\x00b\x00'
  ;;
progress)
  sources=("$src/tests/installation/fuzz/ProgressFileFuzz.cpp" "$src/installation/ProgressFile.cpp")
  seed seed1 '42.5\r\n'
  seed seed2 '1e999\n'
  seed seed3 '-nan\n100'
  seed seed4 ' +0x1.8p3 done'
  seed seed5 '-.00012e-320'
  ;;
signature)
  sources=("$src/tests/platform/fuzz/SignatureFuzz.cpp" "$src/platform/linux/CodeSignature.cpp"
           "$src/platform/linux/RegularFile.cpp" "${common[@]}")
  libs=(-lcrypto)
  seed seed1 'payload\x30\x03\x02\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x05~Module signature appended~\n'
  seed seed2 '~Module signature appended~\n'
  ;;
png)
  sources=("$src/tests/common/fuzz/PngHeaderFuzz.cpp" "$src/common/PngHeader.cpp")
  # Seeds: the shipped skin's pictures (only their first bytes matter) and a header of the largest size taken.
  for picture in "$src"/skin_anima/Main.png "$src"/skin_anima/Sigh.png; do head -c 64 "$picture" > "$work/corpus/$(basename "$picture")"; done
  seed seed1 '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x20\x00\x00\x00\x20\x00\x08\x06\x00\x00\x00\x00\x00\x00\x00'
  max_len=256
  ;;
partrecord)
  sources=("$src/tests/acquisition/fuzz/PartRecordFuzz.cpp" "$src/acquisition/PartRecord.cpp"
           "$src/platform/linux/FileAccess.cpp" "${common[@]}")
  seed seed1 'restorix-parts 1\nhttps://h/a.run\n300000\n1700000000\n150016\n2\n'
  seed seed2 'restorix-parts 1\nA\n18446744073709551615\n99999999999999999999\n0\n1\n'
  ;;
*)
  echo "unknown fuzz target '$target'"; exit 2
  ;;
esac

bin=$work/$target-fuzz
if ! "${compiler[@]}" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "${flags[@]}" "${sources[@]}" "${libs[@]}" -o "$bin" 2>"$work/build.log"; then
  if grep -q -e "libclang_rt.fuzzer" -e "cannot find" "$work/build.log"; then
    echo "libFuzzer runtime not available: fuzzing skipped"; exit 77
  fi
  cat "$work/build.log"; exit 1
fi
exec "$bin" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
