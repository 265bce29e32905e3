// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_INSTANCE_KEEPER_H
#define ZEQ_HOST_INSTANCE_KEEPER_H

/// Holds the notification instances a process still has open at its exit
/// in a keeper process, which nobody waits on, so that the kernel's teardown
/// of their watches (tens of milliseconds) is not the program's exit time.
namespace InstanceKeeper {
/// `descriptor`, an open notification instance, is handed over at exit
/// unless forgotten before; at most 16 are kept, and none under the thread
/// checker.
void Keep(int descriptor);
/// `descriptor` is closed before the exit: nothing to hand over.
void Forget(int descriptor);
} // namespace InstanceKeeper

#endif
