#!/usr/bin/env bash
# Checks the made clips (levels, clipping, loop seams): see check.py.
# Usage: tools/synth/check.sh [SOUNDS_DIR] [--json]
exec python3 "$(dirname "$0")/check.py" "$@"
