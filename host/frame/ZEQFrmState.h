// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_STATE_H
#define ZEQ_FRM_STATE_H

/// Availability state of a command in the frame.
enum ZEQFrmState { ZEQFrmStateUnavailable = 0, ZEQFrmStateAvailable = 1 };

#endif
