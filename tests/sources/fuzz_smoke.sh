#!/usr/bin/env bash
# A short libFuzzer run of each table-source reader (csv, xlsx, ods, dbf, xls) over its
# seeds, for CTest: every fuzz target of the readers in one run. The seeds include the
# reproducers of faults found before (hostile nesting, escapes, spans, encodings). Arguments: CLANGXX WORKDIR SOURCE_DIR QT_INCLUDE_DIRS(;-separated)
# QT_CORE_LIBRARY. Exits 77 (a skip for CTest) when clang++ or its fuzzer runtime is
# missing. ZELMO_FUZZ_SECONDS is the time of each reader's run.
set -euo pipefail
clangxx=$1 work=$2 src=$3 qt_includes=$4 qt_core=$5
seconds=${ZELMO_FUZZ_SECONDS:-10}

if [ -z "$clangxx" ] || [ ! -x "$clangxx" ] || [[ "$clangxx" == *NOTFOUND ]]; then
    echo "clang++ не найден: проверка фаззером пропущена"
    exit 77
fi

includes=(-I"$src/src")
IFS=';' read -ra dirs <<<"$qt_includes"
for d in "${dirs[@]}"; do includes+=(-I"$d"); done
readers=("$src"/src/sources/{cell_values,compound_file,csv_table,dbf_source,ods_table,sheet_cells,table_source,workbook_sheets,xls_table,xlsx_table,xml_scanner,zip_archive}.cpp
         "$src/src/dbf/dbf_table.cpp" "$src/src/codepages/code_pages.cpp")
flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=all -DQT_NO_KEYWORDS)
launcher=$(command -v ccache || true)

fail() {
    if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
        echo "нет среды libFuzzer у clang++: проверка фаззером пропущена"
        cat "$work/build.log"
        exit 77
    fi
    cat "$work/build.log"
    exit 1
}

# The readers once, each file on its own so the compiler cache keeps them; then each
# fuzzer is its entry and a link.
mkdir -p "$work/objects"
objects=()
for source in "${readers[@]}"; do
    object="$work/objects/$(basename "$source" .cpp).o"
    $launcher "$clangxx" "${flags[@]}" "${includes[@]}" -c "$source" -o "$object" \
        2>"$work/build.log" || fail
    objects+=("$object")
done

# The DBF reader's own entry (tests/dbf/fuzz_dbf.cpp: memo and table in one input) over
# the DBF seeds.
mkdir -p "$work/dbf/corpus"
$launcher "$clangxx" "${flags[@]}" "${includes[@]}" -c "$src/tests/dbf/fuzz_dbf.cpp" \
    -o "$work/dbf/entry.o" 2>"$work/build.log" || fail
"$clangxx" "${flags[@]}" "$work/dbf/entry.o" "${objects[@]}" "$qt_core" -lzip \
    -Wl,-rpath,"$(dirname "$qt_core")" -o "$work/dbf/fuzz" 2>"$work/build.log" || fail
"$work/dbf/fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work/dbf/corpus" "$src/tests/data/dbf/fuzz_seeds"

readers_to_run=(csv xlsx ods xls)
for reader in "${readers_to_run[@]}"; do
    mkdir -p "$work/$reader/corpus"
    $launcher "$clangxx" "${flags[@]}" "${includes[@]}" -DZELMO_FUZZ_READER="\"$reader\"" \
        -c "$src/tests/sources/fuzz_sources.cpp" -o "$work/$reader/entry.o" 2>"$work/build.log" ||
        fail
    "$clangxx" "${flags[@]}" "$work/$reader/entry.o" "${objects[@]}" "$qt_core" -lzip \
        -Wl,-rpath,"$(dirname "$qt_core")" -o "$work/$reader/fuzz" 2>"$work/build.log" || fail
    # New inputs go to the working corpus; the committed seeds stay as they are.
    "$work/$reader/fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
        -print_final_stats=1 "$work/$reader/corpus" "$src/tests/data/sources/fuzz_seeds/$reader"
done
