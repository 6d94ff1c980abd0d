#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs: with --run only what building and running
# the programs need (tools/run-viewer.sh), without it also the test tool chain (tools/run-tests.sh,
# tools/run-sanitized.sh). With --list the packages are printed, one a line, and nothing is
# installed.
set -euo pipefail

# Building and running. libxlsxwriter's pkg-config file links zlib itself (-lz), which its
# package does not bring. The database export reaches its targets through unixODBC and Qt's ODBC
# driver. The program opens its help pages and files with xdg-open (xdg-utils). Qt's own texts
# (dialog buttons) follow the program's language through Qt's translations.
RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc qt6-translations-l10n
    unixodbc unixodbc-dev libsqlite3-dev libxlsxwriter-dev zlib1g-dev libzip-dev
    xdg-utils
)
# Testing. iptables lets the dead-peer tests drop a server's packets (they run as root in CI).
# The database export's tests start a PostgreSQL server of their own and reach it through
# Debian's ODBC driver (psycopg2 reads what arrived), and write SQLite files through its ODBC
# driver. The files the exports write are read back by independent readers (openpyxl, xmllint,
# sqlite3). clang builds the sanitized and fuzzing build; xvfb-run gives the program a display
# where there is none.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format-14
    xvfb xauth python3 python3-openpyxl libxml2-utils sqlite3 libsqliteodbc libqt6sql6-sqlite
    iptables
    postgresql odbc-postgresql python3-psycopg2
)

usage() {
    echo "usage: $0 [--run] [--list]" >&2
    exit 2
}
only_run=0
list=0
for arg in "$@"; do
    case "$arg" in
    --run) only_run=1 ;;
    --list) list=1 ;;
    *) usage ;;
    esac
done
PACKAGES=("${RUN_PACKAGES[@]}")
((only_run)) || PACKAGES+=("${TEST_PACKAGES[@]}")
if ((list)); then
    printf '%s\n' "${PACKAGES[@]}"
    exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
