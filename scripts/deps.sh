#!/usr/bin/env bash
# Installs, once, the Debian packages the build and the tests need. Idempotent: packages already
# present are not fetched again, and apt is only updated when something is missing.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev libpulse-dev libsodium-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev nlohmann-json3-dev libsimdjson-dev libasio-dev libgtest-dev libp11-kit-dev
)
# What the shell runs on the desktop: xdg-mime for the default mail application, and Python's GTK 3
# bindings for the theme colours (gsettings comes with GLib).
RUN_PKGS=(xdg-utils python3-gi gir1.2-gtk-3.0)
TEST_PKGS=(
  xvfb xauth dbus-x11 xdotool x11-utils gnome-keyring libsecret-tools softhsm2 opensc minisign
  pulseaudio espeak-ng sox webkit2gtk-driver python3 python3-onnx python3-numpy libxml2-utils
  python3-dateutil python3-icalendar gir1.2-ical-3.0 poppler-utils python3-vobject python3-cryptography python3-stdnum unicode-cldr-core clang libclang-rt-14-dev
  imagemagick nginx valgrind fonts-noto-color-emoji xclip python3-reportlab python3-docx python3-openpyxl
)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" = "--tests" ]; then want+=("${TEST_PKGS[@]}"); fi
command -v node >/dev/null 2>&1 || want+=(nodejs npm)

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "[setup] installation des paquets Debian : ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
