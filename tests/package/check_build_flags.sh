#!/usr/bin/env bash
# Configures the project in scratch trees and checks the flags a packager
# relies on: a release build is hardened, its libraries and programs alike,
# CXXFLAGS and LDFLAGS from the environment come after the hardening flags
# (so the packager's own have the last word where they conflict, and the
# build type's -O still has it over theirs), and a sanitizer build is left
# unhardened.
#
#   check_build_flags.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# The defaults are what is checked, not a packager's choice of options.
unset DEB_BUILD_MAINT_OPTIONS

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configure TREE CMAKE-ARGUMENT...: $compile and $link, the flags that
# compile and link blendgrid there; $compile_library, those that compile
# the core layer.
configure() {
  local tree=$1
  shift
  cmake -S "$source_dir" -B "$work/$tree" -DBLENDGRID_TESTS=OFF -DBLENDGRID_BENCHMARKS=OFF "$@" \
    >"$work/$tree.log" 2>&1 || { cat "$work/$tree.log" >&2; fail "configuring $tree failed"; }
  compile=$(sed -n 's/^CXX_FLAGS = //p' "$work/$tree/CMakeFiles/blendgrid.dir/flags.make")
  compile_library=$(sed -n 's/^CXX_FLAGS = //p' "$work/$tree/CMakeFiles/blendgrid_core.dir/flags.make")
  link=$(cat "$work/$tree/CMakeFiles/blendgrid.dir/link.txt")
}

# The words of $2 appear in $1 in this order.
in_order() {
  local rest=" $1 " word
  for word in $2; do
    [[ "$rest" == *" $word "* ]] || return 1
    rest=" ${rest#*" $word "}"
  done
}

CXXFLAGS=-DPACKAGER_CXXFLAG LDFLAGS=-Wl,--as-needed configure release -DCMAKE_BUILD_TYPE=Release
for flags in "-D_FORTIFY_SOURCE=2 -DPACKAGER_CXXFLAG" "-fstack-protector-strong -DPACKAGER_CXXFLAG" \
             "-Wformat -Werror=format-security -DPACKAGER_CXXFLAG" "-fPIE"; do
  in_order "$compile" "$flags" || fail "release compile flags lack '$flags' in that order: $compile"
done
for flags in "-Wl,-z,relro -Wl,--as-needed" "-Wl,-z,now -Wl,--as-needed" "-pie"; do
  in_order "$link" "$flags" || fail "release link flags lack '$flags' in that order: $link"
done
for flags in "-D_FORTIFY_SOURCE=2 -DPACKAGER_CXXFLAG" "-fstack-protector-strong -DPACKAGER_CXXFLAG" "-fPIC"; do
  in_order "$compile_library" "$flags" || fail "the core layer's compile flags lack '$flags' in that order: $compile_library"
done

# last_of PATTERN WORDS: the last of WORDS that matches the extended regular
# expression PATTERN, which is the one the compiler or linker goes by.
last_of() {
  local word last=
  for word in $2; do
    [[ "$word" =~ $1 ]] && last=$word
  done
  echo "$last"
}

# A packager's flags that conflict with the hardening win; their -O gives way
# to the build type's, as it always has.
CXXFLAGS="-O3 -fstack-protector-all -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=1" LDFLAGS=-Wl,-z,lazy \
  configure conflicting -DCMAKE_BUILD_TYPE=RelWithDebInfo
# FLAGS PATTERN THE-LAST-THAT-MATCHES
for check in "compile ^-fstack-protector -fstack-protector-all" "compile ^-[DU]_FORTIFY_SOURCE -D_FORTIFY_SOURCE=1" \
             "compile ^-O -O2" "link ^-Wl,-z,(now|lazy)$ -Wl,-z,lazy"; do
  read -r which pattern want <<<"$check"
  got=$(last_of "$pattern" "${!which}")
  [ "$got" = "$want" ] || fail "with a packager's conflicting flags, the last $pattern of the $which flags is '$got', not '$want': ${!which}"
done

configure sanitize -DCMAKE_BUILD_TYPE=Debug -DBLENDGRID_SANITIZE=ON
[[ "$compile" != *_FORTIFY_SOURCE* && "$link" != *-z,now* ]] ||
  fail "the sanitizer build is hardened: $compile / $link"
echo "build flags ok"
