#!/usr/bin/env bash
# Browser tests: the built web client served by vexolune-server, driven by Playwright in the
# system's headless Chromium. Expects the wasm and native presets to be built (./test does it).
set -uo pipefail
cd "$(dirname "$0")/../.."

if ! command -v chromium >/dev/null 2>&1; then
  echo "error: chromium is not on PATH (Debian package chromium; scripts/install-deps.sh installs it)" >&2
  echo "0 passed, 1 failed"
  exit 1
fi

# Playwright must never fetch a browser of its own: it drives the system's Chromium.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

# Playwright comes from the lock file; reinstall when node_modules is missing or older than it.
stamp=node_modules/.vex-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules/playwright-core ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "installing the browser test tools (npm ci)"
  if ! npm ci --no-audit --no-fund --loglevel=error; then
    echo "error: npm ci failed" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
  echo "$want" > "$stamp"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
node tests/web/e2e.mjs "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# A runner that died before its summary still closes with a count.
if ! grep -Eq '^[0-9]+ passed, [0-9]+ failed' "$log"; then
  echo "0 passed, 1 failed"
  [ "$status" -eq 0 ] && status=1
fi
node tests/web/replay.mjs || status=1
exit "$status"
