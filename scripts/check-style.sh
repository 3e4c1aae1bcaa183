#!/usr/bin/env bash
# Checks what a reviewer would otherwise check by hand: every tracked C++ source formatted with the
# repository's .clang-format, and commit subjects of at most 72 characters since this check exists.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror 2>&1 | grep -E '^[^ ].*: error:' | cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
    echo "check-style: not formatted (run clang-format -i on them):"
    echo "$unformatted"
    status=1
fi
# The subject rule holds from the commit that added this script on.
since=$(git log --diff-filter=A --format=%H -- scripts/check-style.sh | tail -n 1)
if [ -n "$since" ]; then
    long=$(git log --format=%s "$since^..HEAD" 2>/dev/null | awk 'length($0) > 72' || true)
    if [ -n "$long" ]; then
        echo "check-style: commit subjects longer than 72 characters:"
        echo "$long"
        status=1
    fi
fi
exit $status
