# Sourced by scripts/test and scripts/test-windows: the Linux test tree, as
# both configure and build it. One tree holds everything the tests need: the
# patcher, the release tool, their variants with the test keys, which the
# build makes (cmake/Varianten.cmake), the newer patcher for the self-update,
# and the tests, registered where they can run and selected by label.

# The trees share most of their objects; ccache compiles each once, also
# across clones in other folders. Debug objects carry their build folder in
# the debug info; leaving it out of the hash lets a fresh clone reuse them.
export CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

# testbaum LINUX-TREE WINDOWS-TREE: configures and builds the Linux test tree
# with AddressSanitizer and UndefinedBehaviorSanitizer; its tests labelled
# wine-* run WINDOWS-TREE's patcher under Wine.
testbaum() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVORA_SANITIZE=ON -DKELVORA_TESTS=ON \
    -DKELVORA_WINDOWS_BAUM="$PWD/$2" >/dev/null
  cmake --build "$1" -j "$(nproc)"
}

# The private halves of the test keys live only as long as the run: removed
# on the way out, they are made anew by the next build.
testschluessel_entfernen() {
  rm -rf "$1/testschluessel"
}
