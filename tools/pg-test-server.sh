#!/usr/bin/env bash
# A private PostgreSQL server for the tests: its own cluster in a temporary folder, reachable only
# through a socket in that folder (no TCP), trusting local connections.
#
#   tools/pg-test-server.sh start STATE   start a server; STATE (a file) gets its connection URI
#   tools/pg-test-server.sh stop STATE    stop the server named in STATE and remove its folder
#
# The URI names the role "qybook", which may log in and create databases but is no superuser, the
# way an office's program role is; each test makes and drops its own databases with it.
#
# A second role, "qybook_login", must give a password (scram-sha-256; every other role is trusted):
# the tests of ~/.pgpass and of the password prompt use it. It is a member of "qybook", so it may
# work in the databases the tests make. STATE.login holds its URI (without the password),
# STATE.secret its password (readable by the test runner only).
#
# Without a usable PostgreSQL (no server binaries, no account to run it as) start says why, leaves
# STATE holding "none: <reason>" and succeeds, so the tests that need a server skip; with
# QYBOOK_TEST_PG_REQUIRED=1 it fails instead.
set -euo pipefail

mode="${1:-}"
state="${2:-}"
if [ -z "$mode" ] || [ -z "$state" ]; then
    echo "usage: $0 start|stop STATE" >&2
    exit 2
fi

unavailable() {
    echo "PostgreSQL test server not started: $1" >&2
    mkdir -p "$(dirname "$state")"
    printf 'none: %s\n' "$1" >"$state"
    if [ "${QYBOOK_TEST_PG_REQUIRED:-0}" = 1 ]; then
        exit 1
    fi
    exit 0
}

# The newest installed server binaries (Debian keeps them out of PATH).
find_bindir() {
    local d
    if command -v pg_config >/dev/null 2>&1; then
        d="$(pg_config --bindir 2>/dev/null || true)"
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return
        fi
    fi
    for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return
        fi
    done
}

stop_server() {
    if [ -f "$state.dir" ]; then
        local dir owner bindir
        dir="$(cat "$state.dir")"
        if [ -d "$dir/data" ]; then
            bindir="$(find_bindir)"
            owner="$(stat -c %U "$dir/data")"
            if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
                runuser -u "$owner" -- "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
            else
                "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
            fi
        fi
        case "$dir" in
        */qypg.*) rm -rf "$dir" ;;
        esac
        rm -f "$state.dir"
    fi
    rm -f "$state" "$state.login" "$state.secret"
}

case "$mode" in
start)
    # A run that was killed before its stop leaves its server behind: that one goes first.
    stop_server
    bindir="$(find_bindir)"
    [ -n "$bindir" ] || unavailable "no PostgreSQL server binaries (initdb, pg_ctl) installed"

    # initdb refuses to run as root: the server then runs as an unprivileged account.
    run_as=()
    if [ "$(id -u)" -eq 0 ]; then
        account=""
        for candidate in postgres nobody; do
            if id -u "$candidate" >/dev/null 2>&1; then
                account="$candidate"
                break
            fi
        done
        [ -n "$account" ] || unavailable "running as root and no unprivileged account (postgres, nobody) to run the server"
        if command -v runuser >/dev/null 2>&1; then
            run_as=(runuser -u "$account" --)
        elif command -v setpriv >/dev/null 2>&1; then
            run_as=(setpriv --reuid="$account" --regid="$(id -g "$account")" --init-groups --)
        else
            unavailable "running as root without runuser or setpriv"
        fi
    fi

    # A short path: the socket's full name must stay under about 100 characters.
    dir="$(mktemp -d "${TMPDIR:-/tmp}/qypg.XXXXXX")"
    if [ "${#run_as[@]}" -gt 0 ]; then
        chown "$account" "$dir"
    fi
    chmod 700 "$dir"
    log="$dir/server.log"
    if ! "${run_as[@]}" "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 \
        --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
        reason="initdb failed: $(tail -n 3 "$dir/initdb.log" | tr '\n' ' ')"
        rm -rf "$dir"
        unavailable "$reason"
    fi
    # Small and quick: nothing here needs to survive a crash.
    if ! "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off -c max_connections=100 \
            -c shared_buffers=64MB" start >/dev/null 2>&1; then
        reason="the server did not start: $(tail -n 3 "$log" 2>/dev/null | tr '\n' ' ')"
        rm -rf "$dir"
        unavailable "$reason"
    fi
    # Letters and digits only: the same text in a URI, a .pgpass line and a typed answer.
    secret="$(head -c 64 /dev/urandom | od -An -tx1 | tr -d ' \n' | head -c 24)"
    # The statements go through standard input, so the password is never on a command line.
    if ! "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres -d postgres >/dev/null <<SQL
CREATE ROLE qybook LOGIN CREATEDB;
SET password_encryption = 'scram-sha-256';
CREATE ROLE qybook_login LOGIN PASSWORD '$secret' IN ROLE qybook;
SQL
    then
        "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$dir"
        unavailable "cannot create the test roles"
    fi
    # The password role's line goes before initdb's trust lines: the first line that matches decides.
    hba="$dir/data/pg_hba.conf"
    if ! { printf 'local all qybook_login scram-sha-256\n'; cat "$hba"; } >"$dir/hba.new" \
        || ! "${run_as[@]}" cp "$dir/hba.new" "$hba" \
        || ! "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" reload >/dev/null 2>&1; then
        "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$dir"
        unavailable "cannot make the password role ask for its password"
    fi
    rm -f "$dir/hba.new"
    mkdir -p "$(dirname "$state")"
    printf 'postgresql:///postgres?host=%s&user=qybook\n' "$dir" >"$state"
    (umask 077 && printf '%s\n' "$secret" >"$state.secret")
    printf 'postgresql:///postgres?host=%s&user=qybook_login\n' "$dir" >"$state.login"
    printf '%s\n' "$dir" >"$state.dir"
    echo "PostgreSQL test server running at $dir"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop STATE" >&2
    exit 2
    ;;
esac
