#!/bin/sh
# Brings the user's session to the regional settings Pelarin expects:
# UTF-8 code set, Persian (Iran) locale, "." as the decimal point.
# Needs administrator rights once (locale generation); run it with pkexec or sudo.
set -e
if [ -f /etc/locale.gen ] && ! grep -q '^fa_IR UTF-8' /etc/locale.gen; then
  echo 'fa_IR UTF-8' >> /etc/locale.gen
  locale-gen
fi
target_home=${PKEXEC_UID:+$(getent passwd "$PKEXEC_UID" | cut -d: -f6)}
target_home=${target_home:-${SUDO_USER:+$(getent passwd "$SUDO_USER" | cut -d: -f6)}}
target_home=${target_home:-$HOME}
profile="$target_home/.profile"
touch "$profile"
grep -q 'Pelarin regional settings' "$profile" || cat >> "$profile" <<'PROFILE'
# Pelarin regional settings
export LANG=fa_IR.UTF-8
export LC_NUMERIC=C.UTF-8
PROFILE
echo "Regional settings written; sign out and in again for them to take effect."
