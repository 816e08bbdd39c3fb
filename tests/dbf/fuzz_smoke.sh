#!/usr/bin/env bash
# A short libFuzzer run of the DBF reader over the fixture seeds, for CTest.
# Arguments: CLANGXX WORKDIR SOURCE_DIR QT_INCLUDE_DIRS(;-separated) QT_CORE_LIBRARY
# Exits 77 (a skip for CTest) when clang++ or its fuzzer runtime is missing.
set -euo pipefail
clangxx=$1 work=$2 src=$3 qt_includes=$4 qt_core=$5
seconds=${ZELMO_FUZZ_SECONDS:-20}

if [ -z "$clangxx" ] || [ ! -x "$clangxx" ] || [[ "$clangxx" == *NOTFOUND ]]; then
    echo "clang++ не найден: проверка фаззером пропущена"
    exit 77
fi

mkdir -p "$work/corpus"
includes=(-I"$src/src")
IFS=';' read -ra dirs <<<"$qt_includes"
for d in "${dirs[@]}"; do includes+=(-I"$d"); done

flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=all -DQT_NO_KEYWORDS)
launcher=$(command -v ccache || true)
if ! $launcher "$clangxx" "${flags[@]}" "${includes[@]}" \
        "$src/tests/dbf/fuzz_dbf.cpp" "$src/src/dbf/dbf_table.cpp" "$src/src/codepages/code_pages.cpp" \
        "$qt_core" -Wl,-rpath,"$(dirname "$qt_core")" -o "$work/fuzz_dbf" 2>"$work/build.log"; then
    if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
        echo "нет среды libFuzzer у clang++: проверка фаззером пропущена"
        cat "$work/build.log"
        exit 77
    fi
    cat "$work/build.log"
    exit 1
fi

# New inputs go to the working corpus; the committed seeds stay as they are.
"$work/fuzz_dbf" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work/corpus" "$src/tests/data/dbf/fuzz_seeds"
