#!/bin/sh
# Gives the system a UTF-8 default locale: the one regional setting Pelarin
# cannot set in its own process (it sets its Persian locale, "/" dates and "."
# decimal point itself). Pelarin runs it with pkexec; by hand:
#   sudo sh SetPersianRegion.sh <the session's locale, e.g. en_US.ISO-8859-1>
# The system default becomes the UTF-8 form of that locale (en_US.UTF-8).
# Only the system's locale files change (/etc/locale.gen, /etc/default/locale);
# no file of any user is created or changed.
#   sh SetPersianRegion.sh --print-target <locale>   prints the new default only.
set -eu

print_only=no
if [ "${1:-}" = "--print-target" ]; then
  print_only=yes
  shift
fi
session=${1:-}

# language[_TERRITORY], without code set or modifier; anything else counts as no locale.
base=$(printf '%s\n' "$session" | sed -n 's/^\([A-Za-z][A-Za-z]*\(_[A-Za-z][A-Za-z]*\)\{0,1\}\)\([.@][A-Za-z0-9_.@-]*\)\{0,1\}$/\1/p')
case "$base" in
  '' | C | POSIX) target=C.UTF-8 ;;
  *) target="$base.UTF-8" ;;
esac

if [ "$print_only" = yes ]; then
  echo "$target"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Run it as administrator: sudo sh $0 $session" >&2
  exit 1
fi

# C.UTF-8 is built into the C library; any other locale must be generated.
if [ "$target" != C.UTF-8 ] && [ -f /etc/locale.gen ]; then
  if ! grep -q "^$target UTF-8" /etc/locale.gen; then
    if grep -q "^# *$target UTF-8" /etc/locale.gen; then
      sed -i "s/^# *$target UTF-8/$target UTF-8/" /etc/locale.gen
    else
      echo "$target UTF-8" >> /etc/locale.gen
    fi
  fi
  locale-gen
fi

if command -v update-locale >/dev/null 2>&1; then
  update-locale "LANG=$target"
else
  echo "Set LANG=$target in the system's locale settings." >&2
  exit 1
fi
echo "The system's default locale is now $target; sign out and in again for it to take effect."
echo "A locale set in your own session settings still overrides it."
