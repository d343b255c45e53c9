#pragma once
// A read-only snapshot of one axis: a copy of the fast-status record and the axis index.
#include "motorlink/CompumotorUtil.h"
#include "MotorControlModule.h"

class TMotorAxisStatusImpl : public com::Object<IMotorAxisStatusImpl<TMotorAxisStatusImpl>>,
                             public motorcontrol::ReportsAs<motorcontrol::kAxisStatusProgId> {
 public:
  TARNEX_DECL_IMOTORAXISSTATUS

  // A snapshot of `record` for axis 0..3.
  static com::ComPtr<IMotorAxisStatus> make(const FastStatusStruct& record, long axis);

 private:
  bool statusBit(int bit) const { return (record_.AxisStatus[axis_] >> bit) & 1U; }

  FastStatusStruct record_{};
  long axis_ = 0;
};
