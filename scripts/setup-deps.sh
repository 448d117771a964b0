#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and the
# machine does not have yet.  Safe to run again: it installs nothing twice.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config ccache valgrind
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libsnmp-dev snmpd snmp libssl3
  libcups2-dev cups-ppdc libjpeg-dev
  libfreetype-dev fonts-dejavu-core libpng-dev zlib1g-dev
  libclang-rt-14-dev
  icc-profiles-free
  openssl iproute2
  python3
  libxml2-dev
  ghostscript
  # The PDF manuals of the judge's corpus (tests/corpus/pdf); liblcms2-dev's
  # are there too.
  bzip2-doc libtasn1-doc shared-mime-info
  libjpeg62-turbo-dev libjpeg-turbo-progs liblcms2-dev
  python3-fonttools
  libpoppler-private-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends "${missing[@]}" || {
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
# Debian starts snmpd as a service on install; the tests run their own.
if command -v systemctl >/dev/null 2>&1; then $sudo systemctl disable --now snmpd >/dev/null 2>&1 || true; fi
