#!/usr/bin/env bash
# Builds the .deb of a configured and built tree and checks it as Debian would:
# lintian must report no error and no warning, and appstreamcli must accept the
# AppStream metadata and the installed tree around it.
#   scripts/check-package.sh            the build in build/
#   BUILD_DIR=dir scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

rm -f "$build"/zemk_*.deb
if ! log=$(cd "$build" && cpack 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
deb=$(ls "$build"/zemk_*.deb)
echo "check-package.sh: $deb"

# Informational tags are shown too; errors and warnings fail the check.
status=0
report=$(lintian --fail-on error,warning --display-info --info "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v -e '^N:' -e '^running with root privileges' || true
if [ "$status" -ne 0 ]; then
  echo "check-package.sh: lintian reports errors or warnings (status $status)" >&2
  exit 1
fi
echo "check-package.sh: lintian: no error, no warning"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree"
