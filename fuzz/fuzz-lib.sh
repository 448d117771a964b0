# Shared by fuzz/run.sh, fuzz/grow-corpus.sh and fuzz/uncovered-functions.sh
# (sourced in the source root, with $build the fuzz build and the targets
# named as arguments):
# - require_fuzz_build <script>: stops the script unless $build is a fuzz
#   build already;
# - prepare_targets: the targets (every one when none is named) in the array
#   `targets`, built in one go with the seed writer; the seeds written anew to
#   $build/seeds (what the seed writer makes from the sample printer and the
#   tests' fixtures); the sanitizers' options exported;
# - run_each <function>: the function for every target, $jobs at once; the
#   targets whose run failed end in the array `failed`;
# - target_flags <target>: the libFuzzer flags the target keeps in
#   fuzz/flags/<name> (flags separated by blanks; lines starting with "#"
#   say why), in the array `own_flags` (empty without the file).

require_fuzz_build() {
  if ! grep -q '^QV_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "$1: no fuzz build in $build (run fuzz/run.sh once, or set QV_FUZZ_BUILD_DIR)" >&2
    exit 1
  fi
}

prepare_targets() {
  targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < "$build/fuzz/targets.txt"
  fi
  # The build's output goes to standard error (a script's own output stays clean).
  cmake --build "$build" --target "${targets[@]}" fuzz_seeds -j "$(nproc)" >&2
  seeds="$build/seeds"
  rm -rf "$seeds"
  "$build/bin/fuzz_seeds" "$seeds" "$PWD" > "$build/seeds.log" 2>&1 || { cat "$build/seeds.log"; exit 1; }
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Leaks of outside libraries that are not ours, by name (fuzz/lsan.supp).
  export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
}

run_each() {
  local function=$1 target
  declare -A pids=()
  failed=()
  for target in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$jobs" ]; do reap_one; done
    "$function" "$target" &
    pids[$!]=$target
  done
  while [ ${#pids[@]} -gt 0 ]; do reap_one; done
}

# Waits for one run and notes it when it failed.
reap_one() {
  local pid rc=0
  wait -n -p pid "${!pids[@]}" || rc=$?
  [ $rc -ne 0 ] && failed+=("${pids[$pid]}")
  unset "pids[$pid]"
}

target_flags() {
  own_flags=()
  local file="fuzz/flags/${1%_fuzzer}" line words
  [ -f "$file" ] || return 0
  while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    read -ra words <<< "$line"
    own_flags+=("${words[@]}")
  done < "$file"
}
