// Loaded into an engine program (LD_PRELOAD) by the end-to-end tests: every
// flock fails with ENOLCK, as on an NFS mount without a lock service, so
// that the program's data files are written as on such a mount. Built on its
// own as a shared library, never into the test support.
#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
