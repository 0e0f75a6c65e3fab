#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/pelarin.sh run    install missing packages, build, start Pelarin
#   scripts/pelarin.sh test   install missing packages, build, run every test
#   scripts/pelarin.sh build  install missing packages and build only
#   scripts/pelarin.sh install [DIR]    build if needed, copy the program folder to DIR
#                                       (default ~/Pelarin) and add a desktop menu entry
#   scripts/pelarin.sh uninstall [DIR]  remove the menu entry, the icon and the program
#                                       files from DIR; the data stays
# Runs as root or through sudo (only the package installation needs it). install and
# uninstall act for the user who runs them, or for SUDO_USER under sudo.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELARIN_BUILD_DIR:-$here/build}"
mode="${1:-run}"

packages=(qt6-base-dev libqt6sql6-sqlite qt6-qpa-plugins libsqlite3-dev libzip-dev libxlsxwriter-dev
          libsodium-dev libssl-dev qt6-translations-l10n cmake g++ ninja-build ccache pkg-config poppler-utils
          xvfb xdotool strace postgresql-15 libpq-dev libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev
          python3-cryptography openssl)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Builds everything, or only the named targets.
build_all() {
  # The compiler cache lives outside the clone so fresh clones reuse it.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelarin-ccache}"
  export CCACHE_BASEDIR="$here"
  export CCACHE_NOHASHDIR=1
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j"${PELARIN_JOBS:-$(nproc)}" "${targets[@]}"
}

# The user an installation is for: SUDO_USER when run through sudo, else whoever runs it.
target_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "$SUDO_USER"
  else
    id -un
  fi
}

# What the program needs from build/bin (the tests built there stay behind).
# The shipped EmptyDB and DefaultFiles become DB and Files at the first start.
program_items=(Pelarin Novarel pelarin-admin Setting.ini Tools Update Help EmptyDB DefaultFiles)

desktop_paths() {
  apps="$home/.local/share/applications"
  entry="$apps/pelarin.desktop"
  icons="$home/.local/share/icons/hicolor"
}

install_program() {
  local user home group dest
  user="$(target_user)"
  home="$(getent passwd "$user" | cut -d: -f6)"
  group="$(id -gn "$user")"
  dest="$(realpath -m "${1:-$home/Pelarin}")"
  desktop_paths
  if [ ! -x "$build/bin/Pelarin" ]; then
    install_missing
    # The program folder only; the tests and benchmarks are not installed.
    local wanted=(Pelarin pelarin-admin program_folder empty_database)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    wanted+=(Novarel update_database)
    build_all "${wanted[@]}"
  fi
  mkdir -p "$dest"
  for item in "${program_items[@]}"; do
    local from="$build/bin/$item"
    [ -e "$from" ] || continue
    # Data the program already made from a shipped folder is never replaced.
    [ "$item" = EmptyDB ] && [ -e "$dest/DB" ] && continue
    [ "$item" = DefaultFiles ] && [ -e "$dest/Files" ] && continue
    # Copied beside the old one and renamed over it: a running program keeps its file.
    rm -rf "$dest/.$item.new"
    cp -a "$from" "$dest/.$item.new"
    rm -rf "$dest/$item"
    mv "$dest/.$item.new" "$dest/$item"
  done
  mkdir -p "$apps" "$icons/48x48/apps" "$icons/128x128/apps"
  cp "$here/resources/icons/pelarin-48.png" "$icons/48x48/apps/pelarin.png"
  cp "$here/resources/icons/pelarin-128.png" "$icons/128x128/apps/pelarin.png"
  # Path: the first start looks for EmptyDB and DefaultFiles in the working folder.
  cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pelarin
Comment=Customers, goods and invoices
Exec="$dest/Pelarin"
Path=$dest
Icon=$icons/128x128/apps/pelarin.png
Terminal=false
Categories=Office;Finance;
ENTRY
  if [ "$(id -u)" -eq 0 ] && [ "$user" != root ]; then
    # The updater replaces files in the program folder as this user.
    chown -R "$user:$group" "$dest"
    local d
    for d in .local .local/share .local/share/applications .local/share/icons .local/share/icons/hicolor \
             .local/share/icons/hicolor/48x48 .local/share/icons/hicolor/128x128; do
      chown "$user:$group" "$home/$d"
    done
    chown -R "$user:$group" "$icons/48x48/apps" "$icons/128x128/apps" "$entry"
  fi
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" 2>/dev/null || true
  echo "Installed Pelarin for $user in $dest; menu entry $entry"
}

uninstall_program() {
  local user home dest
  user="$(target_user)"
  home="$(getent passwd "$user" | cut -d: -f6)"
  dest="$(realpath -m "${1:-$home/Pelarin}")"
  desktop_paths
  rm -f "$entry" "$icons/48x48/apps/pelarin.png" "$icons/128x128/apps/pelarin.png"
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" 2>/dev/null || true
  echo "Removed the menu entry and the icon."
  # Only a folder that holds the program is touched, and only the files install put there.
  if [ -x "$dest/Pelarin" ]; then
    for item in "${program_items[@]}"; do rm -rf "${dest:?}/$item"; done
    echo "Removed the program files from $dest."
  fi
  if [ -d "$dest" ]; then
    local left
    left="$(ls -A "$dest")"
    if [ -z "$left" ]; then
      rmdir "$dest"
    else
      echo "Left in $dest (the data: DB/ the database, Files/ the report templates, BackUp/ the backups, Error.log):"
      echo "$left" | sed 's/^/  /'
    fi
  fi
}

# A throwaway database server for the tests: a cluster in a temporary folder,
# run by an unprivileged user (postgres, else nobody, when this runs as root),
# listening only on a socket in that folder. UTF-8 with a C.UTF-8 locale: the
# tests run without LANG, and a SQL_ASCII server would not know Persian letters.
# Sets PELARIN_TEST_SERVER and PELARIN_TEST_TEMPLATE; stop_test_server ends it.
pg_bin=/usr/lib/postgresql/15/bin
start_test_server() {
  local runner=() owner
  test_server_dir="$(mktemp -d /tmp/pelarin-pg.XXXXXX)"
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    getent passwd postgres >/dev/null || owner=nobody
    chown "$owner" "$test_server_dir"
    runner=(runuser -u "$owner" --)
  fi
  (cd / && "${runner[@]}" "$pg_bin/initdb" -D "$test_server_dir/data" -E UTF8 --locale=C.UTF-8 -A trust \
     -U pelarin_admin >"$test_server_dir/initdb.log" 2>&1) || { cat "$test_server_dir/initdb.log" >&2; return 1; }
  # One user signs in with a password (the start-up's prompt is tried with it); every other is trusted.
  sed -i '1i local all pelarin_password scram-sha-256' "$test_server_dir/data/pg_hba.conf"
  (cd / && "${runner[@]}" "$pg_bin/pg_ctl" -D "$test_server_dir/data" -l "$test_server_dir/server.log" -w \
     -o "-c listen_addresses='' -k $test_server_dir -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
     start >/dev/null) || { cat "$test_server_dir/server.log" >&2; return 1; }
  test_server_runner=("${runner[@]}")
  local psql=(psql -X -q -v ON_ERROR_STOP=1 -h "$test_server_dir" -p 5432 -U pelarin_admin -d postgres)
  # The tests connect as a user that owns its databases and nothing else.
  "${psql[@]}" -c "CREATE ROLE pelarin_test LOGIN CREATEDB" -c "CREATE DATABASE pelarin_template OWNER pelarin_test"
  # The password user has the test user's rights on its databases; its password is new on every run.
  export PELARIN_TEST_PASSWORD_USER=pelarin_password
  PELARIN_TEST_PASSWORD="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  export PELARIN_TEST_PASSWORD
  "${psql[@]}" -c "CREATE ROLE pelarin_password LOGIN PASSWORD '$PELARIN_TEST_PASSWORD' IN ROLE pelarin_test"
  export PELARIN_TEST_SERVER="postgresql://pelarin_test@/postgres?host=$test_server_dir&port=5432"
  export PELARIN_TEST_TEMPLATE=pelarin_template
  "$build/bin/pelarin-admin" server-init "postgresql://pelarin_test@/pelarin_template?host=$test_server_dir&port=5432"
}
stop_test_server() {
  if [ -n "${test_server_dir:-}" ] && [ -d "$test_server_dir/data" ]; then
    (cd / && "${test_server_runner[@]}" "$pg_bin/pg_ctl" -D "$test_server_dir/data" -m immediate stop >/dev/null 2>&1) || true
    rm -rf "$test_server_dir"
  fi
}

case "$mode" in
  install) install_program "${2:-}"; exit 0 ;;
  uninstall) uninstall_program "${2:-}"; exit 0 ;;
esac

install_missing
build_all
case "$mode" in
  build) echo "Program folder: $build/bin" ;;
  test)
    cd "$build"
    # The server is stopped however the tests end.
    trap stop_test_server EXIT
    start_test_server
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${PELARIN_JOBS:-$(nproc)}"
    ;;
  run)
    if [ -x "$build/bin/Pelarin" ]; then
      cd "$build/bin" && exec ./Pelarin
    else
      echo "Pelarin was not built: see the messages above." >&2; exit 1
    fi
    ;;
  *) echo "usage: $0 run|test|build|install [DIR]|uninstall [DIR]" >&2; exit 2 ;;
esac
