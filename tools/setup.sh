#!/usr/bin/env bash
# Sets up 青柚流水帐 on a fresh Debian 12 machine.
#   tools/setup.sh run    install the packages, build, install into the program folder
#                         ($QYBOOK_HOME, default ~/qybook), create QYBook.qy there when it is
#                         missing, put the program into the desktop's application menu
#                         (~/.local/share/applications, ~/.local/share/icons) and start it
#   tools/setup.sh test   install the packages, build with the tests and run them offscreen, on
#                         SQLite and on a private PostgreSQL server the tests start and stop
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "$0")/.." && pwd)"
home="${QYBOOK_HOME:-$HOME/qybook}"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql postgresql
    libsqlite3-dev libssl-dev libxlsxwriter-dev libzip-dev libpq-dev
    fonts-noto-cjk unzip qt6-translations-l10n
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"

case "$mode" in
run)
    build="$root/build-release"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQY_BUILD_TESTS=OFF
    cmake --build "$build" -j "$jobs"
    # The program folder holds the data file; reinstalling never touches an existing one.
    cmake --install "$build" --prefix "$home"
    if [ ! -f "$home/QYBook.qy" ]; then
        "$home/qybook-admin" init "$home/QYBook.qy"
    fi
    "$root/tools/install-desktop-entry.sh" "$home" >/dev/null
    exec "$home/qybook"
    ;;
test)
    build="$root/build-test"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQY_WERROR=ON
    cmake --build "$build" -j "$jobs"
    # The tests run on both engines: a private PostgreSQL server must come up (see
    # tools/pg-test-server.sh), else the run fails rather than quietly testing one engine.
    QYBOOK_TEST_PG_REQUIRED=1 QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
