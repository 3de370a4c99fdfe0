// Real crashes: a child process does some work and is killed with SIGKILL
// just before a given change to the folder.
#pragma once

#include <functional>

namespace kelvora::test {

// Runs `arbeit` in a forked child whose file primitives stop it before change
// number `schritt` (counting from 1); the parent then kills it with SIGKILL.
// True when the child was killed there; false when it finished `arbeit` first.
bool toeteVorAenderung(int schritt, const std::function<void()>& arbeit);
// The same, while change number `scheitert` fails with EIO instead of running,
// so that what the work does about that failure (a rollback) can be killed too.
bool toeteVorAenderung(int schritt, int scheitert, const std::function<void()>& arbeit);

}  // namespace kelvora::test
