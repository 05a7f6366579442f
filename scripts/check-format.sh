#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted by the repo's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "formatting: ok"
