#!/usr/bin/env bash
# Fails when the web host's JavaScript or the browser tests differ from Prettier's layout
# (.prettierrc.json) or break a lint rule (eslint.config.js); `scripts/check-js.sh --fix` rewrites
# the layout instead. Both tools come pinned from package-lock.json (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v npm >/dev/null 2>&1; then
  echo "js: npm is not installed (Debian: apt-get install npm)" >&2
  exit 2
fi
# Same stamp as the browser tests: reinstall when node_modules is missing or older than the lock file.
stamp=node_modules/.vex-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -x node_modules/.bin/eslint ] || [ ! -x node_modules/.bin/prettier ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "js: installing the pinned tools (npm ci)"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
mapfile -t files < <(git ls-files 'src/hosts/web/*.js' 'src/hosts/web/*.mjs' 'tests/web/*.mjs')
files+=(eslint.config.js)
if [ "${1:-}" = "--fix" ]; then
  node_modules/.bin/prettier --log-level warn --write "${files[@]}"
  exit 0
fi
if ! node_modules/.bin/prettier --log-level warn --check "${files[@]}"; then
  echo "js: the files above differ from Prettier's layout; run scripts/check-js.sh --fix" >&2
  exit 1
fi
node_modules/.bin/eslint --max-warnings 0 "${files[@]}"
echo "js: ${#files[@]} files as Prettier lays them out, eslint clean"
