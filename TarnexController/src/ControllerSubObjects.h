/*
 * Gives the controller a set of parts that clients reach through interfaces of their own, each
 * built from a reference to the one controller. The part classes implement the interface methods,
 * and TxAccessory wraps each of them as the final layer, which counts references and passes each
 * one on to the module lock. SubObjects holds the wrapped parts by value, so releasing a part
 * never frees it. The coefficient sets sit one level deeper, as wrapped elements inside their
 * collection.
 */
#pragma once
// The sub-interfaces of the controller: objects embedded in it that count the references
// clients hold on them and keep the server loaded while held.
#include <array>

#include "ControllerModule.h"

class TSpectrometerControllerImpl;

namespace controller {

// The process's spot setting (0 to 5) that the photon energy correction follows; 3 at start.
int spotSetting();
// A setting outside 0 to 5 is taken as 3.
void SelectSpot(int setting);

// One sub-object of the controller, living as long as the controller.
template <class T>
class TxAccessory final : public T {
 public:
  // Passes one controller reference to T, so every wrapped class needs a constructor with exactly
  // that parameter, even one that has no use for it.
  explicit TxAccessory(TSpectrometerControllerImpl& controller) : T(controller) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
  // Each reference takes its own module lock: two AddRefs give two locks and raise the count by
  // two, and each Release hands one lock back. The calls must therefore stay paired in both
  // methods.
  ULONG AddRef() override {
    com::Module::lock();
    return ++this->m_dwRef;
  }
  ULONG Release() override {
    com::Module::unlock();
    // Reaching 0 deletes nothing, because the storage belongs to the enclosing object; a later
    // AddRef simply counts up again.
    return --this->m_dwRef;
  }
  // Reads the count that AddRef and Release move: after two AddRefs and one Release it is still
  // true.
  bool outstanding() const { return this->m_dwRef > 0; }
};

// Used here only as TxAccessory<TxDetector>, whose overrides supply the reference counting; the
// other part classes follow the same pattern.
class TxDetector : public com::Object<IDetectorImpl<TxDetector>, com::SupportsErrorInfo<IDetector>>,
                   public ReportsAsController {
 public:
  explicit TxDetector(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IDETECTOR

 private:
  // A plain reference, not a counted pointer: the controller embeds this object, so a counted one
  // would keep its own owner alive for good.
  TSpectrometerControllerImpl& c;
};

class TxAnalyzer : public com::Object<IAnalyzerImpl<TxAnalyzer>, com::SupportsErrorInfo<IAnalyzer>>,
                   public ReportsAsController {
 public:
  explicit TxAnalyzer(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IANALYZER

 private:
  // Refused in scan state or recovery inquiry with "Invalid mode".
  void checkMode() const;
  TSpectrometerControllerImpl& c;
};

class TxAperture : public com::Object<IApertureImpl<TxAperture>, com::SupportsErrorInfo<IAperture>>,
                   public ReportsAsController {
 public:
  explicit TxAperture(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IAPERTURE

 private:
  TSpectrometerControllerImpl& c;
};

class TxXRaySource : public com::Object<IXRaySourceImpl<TxXRaySource>, com::SupportsErrorInfo<IXRaySource>>,
                     public ReportsAsController {
 public:
  explicit TxXRaySource(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IXRAYSOURCE

 private:
  TSpectrometerControllerImpl& c;
};

class TxChargeCompensation
    : public com::Object<IChargeCompensationImpl<TxChargeCompensation>, com::SupportsErrorInfo<IChargeCompensation>>,
      public ReportsAsController {
 public:
  explicit TxChargeCompensation(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_ICHARGECOMPENSATION

 private:
  TSpectrometerControllerImpl& c;
};

class TxIonGun : public com::Object<IIonGunImpl<TxIonGun>, com::SupportsErrorInfo<IIonGun>>,
                 public ReportsAsController {
 public:
  explicit TxIonGun(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IIONGUN

 private:
  TSpectrometerControllerImpl& c;
};

class TxInterlock : public com::Object<IInterlockImpl<TxInterlock>, com::SupportsErrorInfo<IInterlock>>,
                    public ReportsAsController {
 public:
  explicit TxInterlock(TSpectrometerControllerImpl& controller) : Object(com::NoModuleLock{}), c(controller) {}
  TARNEX_DECL_IINTERLOCK

 private:
  TSpectrometerControllerImpl& c;
};

class TxDetectorCoefficients : public com::Object<IDetectorCoefficientsImpl<TxDetectorCoefficients>,
                                                  com::SupportsErrorInfo<IDetectorCoefficients>>,
                               public ReportsAsController {
 public:
  // The controller is accepted only to fit the TxAccessory constructor and is not kept; this class
  // works without a way back to it.
  explicit TxDetectorCoefficients(TSpectrometerControllerImpl&) : Object(com::NoModuleLock{}) {}
  TARNEX_DECL_IDETECTORCOEFFICIENTS
  void setResolution(LONG resolution) { m_Resolution = resolution; }

 private:
  // Every set starts at 0, so the sets differ in resolution only once setResolution has been
  // called on them.
  LONG m_Resolution = 0;
};

class TxDetectorCoeffCollection : public com::Object<IDetectorCoefficientCollectionImpl<TxDetectorCoeffCollection>,
                                                     com::SupportsErrorInfo<IDetectorCoefficientCollection>>,
                                  public ReportsAsController {
 public:
  // The array elements have no default constructor, so this constructor must hand the controller
  // to each of the five.
  explicit TxDetectorCoeffCollection(TSpectrometerControllerImpl& controller);
  TARNEX_DECL_IDETECTORCOEFFICIENTCOLLECTION

 private:
  // Held by value, so a set lives exactly as long as the collection. The indexes 0 to 4 are the
  // same range that TMergeCalculatorImpl::initialize accepts for a resolution.
  std::array<TxAccessory<TxDetectorCoefficients>, 5> m_Sets;
};

struct SubObjects {
  // The first seven part constructors only bind the reference and call nothing on it, so they do
  // not need a fully constructed controller.
  explicit SubObjects(TSpectrometerControllerImpl& c)
      : detector(c),
        analyzer(c),
        aperture(c),
        chargeCompensation(c),
        ionGun(c),
        xRaySource(c),
        interlock(c),
        coefficients(c) {}
  // The order of these declarations, not that of the initializer list, decides the order of
  // construction, with destruction in reverse; keep the two in step.
  TxAccessory<TxDetector> detector;
  TxAccessory<TxAnalyzer> analyzer;
  TxAccessory<TxAperture> aperture;
  TxAccessory<TxChargeCompensation> chargeCompensation;
  TxAccessory<TxIonGun> ionGun;
  TxAccessory<TxXRaySource> xRaySource;
  TxAccessory<TxInterlock> interlock;
  TxAccessory<TxDetectorCoeffCollection> coefficients;
};

}  // namespace controller
