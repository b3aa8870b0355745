#!/bin/sh
# Regenerates the Thunderbird fixtures from user.js with Debian's thunderbird (not needed to run
# the tests): a headless start on a fresh profile writes prefs.js, and -CreateProfile writes
# profiles.ini. Needs: apt-get install thunderbird.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/profile"
cp "$here/user.js" "$work/profile/user.js"

# A headless start writes prefs.js within a few seconds; it is then ended with SIGTERM.
thunderbird --headless --no-remote --profile "$work/profile" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 60); do
  [ -s "$work/profile/prefs.js" ] && grep -q 'mail.accountmanager.accounts' "$work/profile/prefs.js" && break
  sleep 1
done
sleep 2
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
cp "$work/profile/prefs.js" "$here/prefs.js"
chmod 644 "$here/prefs.js"

# The profiles list, with two profiles (the first one the default); the temporary directory is
# taken out of their paths.
thunderbird --headless -CreateProfile "Cabinet $work/cabinet" >/dev/null 2>&1 || true
thunderbird --headless -CreateProfile "Essai $work/essai" >/dev/null 2>&1 || true
sed "s|$work/||g" "$HOME/.thunderbird/profiles.ini" > "$here/profiles.ini"
echo "prefs.js and profiles.ini written in $here"
