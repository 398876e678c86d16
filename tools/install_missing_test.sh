#!/usr/bin/env bash
# The install step's choice of packages, with stand-ins for the package query,
# the user, sudo and apt-get: nothing is installed.
set -uo pipefail
script="$(cd "$(dirname "$0")" && pwd)/install-missing"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins: a query that finds what $work/present lists, an installer and
# a sudo that record their arguments.
cat > "$work/query" <<'Q'
#!/usr/bin/env bash
grep -qx "$1 $2" "$(dirname "$0")/present"
Q
cat > "$work/installer" <<'I'
#!/usr/bin/env bash
echo "installer $*" >> "$(dirname "$0")/log"
I
cat > "$work/sudo" <<'S'
#!/usr/bin/env bash
[ "$1" = -n ] && [ "$2" = true ] && exit 0
echo "sudo $1" >> "$(dirname "$0")/log"
"$@"
S
chmod +x "$work/query" "$work/installer" "$work/sudo"

everything="command cmake
command g++
command ninja
command pkg-config
package libcli11-dev
package libedit-dev
package libhowardhinnant-date-dev
package tzdata
package libgtest-dev
package libgmock-dev
package libbenchmark-dev
command python3
command chromium
command clang++
package libclang-rt-14-dev
package python3-pandas"

# run NAME EXPECTED_STATUS USER_ID SUDO PRESENT GROUPS... : runs the script
# with the stand-ins; its output goes to $work/out, the installer's to $work/log.
run() {
  local name="$1" expected="$2" uid="$3" sudo="$4" present="$5"
  shift 5
  printf '%s\n' "$present" > "$work/present"
  rm -f "$work/log"; touch "$work/log"
  TRUV_PACKAGE_QUERY="$work/query" TRUV_USER_ID="$uid" TRUV_SUDO="$sudo" TRUV_INSTALLER="$work/installer" \
    "$script" "$@" > "$work/out" 2>&1
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL $name: status $status, expected $expected"; cat "$work/out"; failures=$((failures + 1))
  fi
}
expect_log() {  # NAME EXPECTED-LOG
  if [ "$(cat "$work/log")" != "$2" ]; then
    echo "FAIL $1: the installer was given"; cat "$work/log"; echo "expected"; echo "$2"; failures=$((failures + 1))
  fi
}
expect_out() {  # NAME TEXT: a line the script printed
  if ! grep -qF -- "$2" "$work/out"; then
    echo "FAIL $1: no line '$2' in"; cat "$work/out"; failures=$((failures + 1))
  fi
}

# Everything present: nothing said, nothing installed.
run all-present 0 0 "" "$everything" program tests ci
expect_log all-present ""
[ -s "$work/out" ] && { echo "FAIL all-present: it said"; cat "$work/out"; failures=$((failures + 1)); }

# The program alone asks only for what the program's build uses.
without_cli_edit_chromium="$(printf '%s\n' "$everything" | grep -v -e libcli11-dev -e libedit-dev -e chromium)"
run program-only 0 0 "" "$without_cli_edit_chromium" program
expect_log program-only "installer update
installer install -y libcli11-dev libedit-dev"
expect_out program-only "  libcli11-dev (the program's option parser)"

# The tests add chromium; what is present is never installed again.
run with-tests 0 0 "" "$without_cli_edit_chromium" program tests
expect_log with-tests "installer update
installer install -y libcli11-dev libedit-dev chromium"

# A command is found as a command, not as a package name (ninja of ninja-build).
run by-command 0 0 "" "$(printf '%s\n' "$everything" | grep -v 'command ninja')" program
expect_log by-command "installer update
installer install -y ninja-build"

# Not root, with a sudo that works: it installs through sudo.
run through-sudo 0 1000 "$work/sudo" "$without_cli_edit_chromium" program
expect_log through-sudo "sudo $work/installer
installer update
sudo $work/installer
installer install -y libcli11-dev libedit-dev"

# Not root and no sudo: the exact packages are named, it fails, nothing is installed.
run no-sudo 1 1000 "" "$without_cli_edit_chromium" program tests
expect_log no-sudo ""
expect_out no-sudo "apt-get update && apt-get install libcli11-dev libedit-dev chromium"

# Not root, all present: no root is needed.
run no-sudo-all-present 0 1000 "" "$everything" program tests
expect_log no-sudo-all-present ""

# A group it does not know, or none: a usage error, nothing installed.
run unknown-group 2 0 "" "" program texts
expect_log unknown-group ""
run no-group 2 0 "" ""
expect_log no-group ""

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "install-missing: every case as expected"
