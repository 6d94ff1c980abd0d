#!/usr/bin/env bash
# What trying the program installs (tools/install-deps.sh --run, as tools/run-viewer.sh runs it)
# holds no part of the test tool chain, neither named nor pulled in by the packages it names, and
# a build without the tests configures without any of it.
# Arguments: the source folder, the C++ compiler.
set -euo pipefail
SOURCE=$1
CXX_COMPILER=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A database server that Debian starts as a service, the clang tool chain (LLVM itself comes with
# Mesa's graphics drivers, which Qt needs), iptables, GoogleTest and the benchmark library.
TEST_ONLY='^(postgresql.*|mariadb-server.*|mysql-server.*|clang.*|libclang.*|iptables|libgtest.*|libgmock.*|googletest|libbenchmark.*)$'

mapfile -t RUN < <("$SOURCE/tools/install-deps.sh" --run --list)
mapfile -t ALL < <("$SOURCE/tools/install-deps.sh" --list)
((${#RUN[@]} > 0)) || fail "the run set is empty"
for p in "${RUN[@]}"; do
    [[ "$p" =~ $TEST_ONLY ]] && fail "the run set names $p"
    printf '%s\n' "${ALL[@]}" | grep -qxF "$p" || fail "the whole set lacks $p of the run set"
done
printf '%s\n' "${ALL[@]}" | grep -qx 'libgtest-dev' || fail "the whole set lacks GoogleTest"

# What those packages pull in as install-deps.sh installs them (without recommendations), where
# the machine's package lists know them.
if apt-cache show "${RUN[@]}" >/dev/null 2>&1; then
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
        --no-enhances "${RUN[@]}" | grep -v '^ ' | sort -u >"$WORK/closure"
    [ -s "$WORK/closure" ] || fail "apt-cache lists no dependencies of the run set"
    if pulled=$(grep -E "$TEST_ONLY" "$WORK/closure"); then
        fail "the run set pulls in $(echo "$pulled" | tr '\n' ' ')"
    fi
else
    echo "apt-cache does not know the run set here: its dependencies are not checked"
fi

# A build folder without the tests and benchmarks configures when GoogleTest and the benchmark
# library cannot be found (a REQUIRED search for them fails the configure) and holds no test.
cmake -S "$SOURCE" -B "$WORK/build" -G Ninja -DCMAKE_CXX_COMPILER="$CXX_COMPILER" \
    -DKLV_BUILD_TESTS=OFF -DKLV_BUILD_BENCH=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$WORK/configure.log" 2>&1 \
    || { cat "$WORK/configure.log" >&2; fail "a build without the tests does not configure without GoogleTest"; }
tests=$(ctest --test-dir "$WORK/build" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 0 ] || fail "a build without the tests registers $tests tests"
echo "run set: ${RUN[*]}"
