#!/usr/bin/env bash
# Sets up the machine, builds the application package and launches it with the platform trace on.
# The running application reads platform events from standard input, one a line:
#   open-url URL | continue-activity URL | reload | terminate
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target package-app >&2
exec build/default/Quillmarsh.app/Quillmarsh --trace "$@"
