/*
 * Answers questions about one axis from a stored copy of the fast-status record, so the answers
 * stay as they were when the record was copied. The factory fills in the record and the axis
 * index, and each getter then reads that axis's array element or a bit of its status word.
 */
#include "MotorAxisStatusImpl.h"

com::ComPtr<IMotorAxisStatus> TMotorAxisStatusImpl::make(const FastStatusStruct& record, long axis) {
  auto status = com::make<TMotorAxisStatusImpl>();
  status->record_ = record;
  // The index is stored as given and later subscripts the record's arrays, so callers check its
  // range first.
  status->axis_ = axis;
  return status;
}

LONG TMotorAxisStatusImpl::commandedPosition() { return record_.CommandedPosition[axis_]; }
LONG TMotorAxisStatusImpl::encodedPosition() { return record_.EncoderPosition[axis_]; }
LONG TMotorAxisStatusImpl::velocity() { return static_cast<LONG>(record_.Velocity[axis_]); }
// Bits count from 0 at the low end: a status word of 0x9 has bits 0 and 3 set, so isMoving and
// atVelocity are true.
bool TMotorAxisStatusImpl::isMoving() { return statusBit(0); }
bool TMotorAxisStatusImpl::negativeDirection() { return statusBit(1); }
bool TMotorAxisStatusImpl::isAccelerating() { return statusBit(2); }
bool TMotorAxisStatusImpl::atVelocity() { return statusBit(3); }
bool TMotorAxisStatusImpl::modeAbsolute() { return statusBit(5); }
bool TMotorAxisStatusImpl::modeContinuous() { return statusBit(6); }
bool TMotorAxisStatusImpl::isShutdown() { return statusBit(12); }
bool TMotorAxisStatusImpl::isFaulted() { return statusBit(13); }
bool TMotorAxisStatusImpl::posDirHwLimit() { return statusBit(14); }
bool TMotorAxisStatusImpl::negDirHwLimit() { return statusBit(15); }
bool TMotorAxisStatusImpl::inTargetZone() { return statusBit(23); }
bool TMotorAxisStatusImpl::isStalled() { return statusBit(11); }
