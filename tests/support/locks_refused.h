// Every lock of the data files refused for one scope, as a file system
// without a lock service refuses them (an NFS mount without one answers
// ENOLCK to each flock). The refusals are counted, so that a test knows its
// files were locked at all.
#pragma once

#include <cerrno>

#include "platform/files.h"

class LocksRefused {
public:
    LocksRefused() : previous_(file_lock_call) {
        refusals_ = 0;
        file_lock_call = refuse;
    }
    ~LocksRefused() { file_lock_call = previous_; }
    LocksRefused(const LocksRefused&) = delete;
    LocksRefused& operator=(const LocksRefused&) = delete;

    int refusals() const { return refusals_; }

private:
    static int refuse(int, int) {
        ++refusals_;
        errno = ENOLCK;
        return -1;
    }
    static inline int refusals_ = 0;
    FileLockCall previous_;
};
