# Sourced by the build scripts: what every configure of the project shares.
# ccache, when the machine has it, compiles each object once across the
# builds, folders and runs that share its flags (scripts/run.sh and
# scripts/test.sh configure build/release alike, so they share one build).
QV_CMAKE_COMMON=(-G Ninja)
if command -v ccache >/dev/null 2>&1; then
  QV_CMAKE_COMMON+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Objects of clones in other folders (CI's fresh clone) hit the cache too.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
