#pragma once
// The acquisition device as its clients see it: names, control codes and the
// records that cross the boundary. Records are little-endian and packed.
#include <cstdint>
#include <string>

#include "kernel/CDevice.h"
#include "kernel/Driver.h"
#include "kernel/File.h"

// User mode opens "\\.\Acqdrv0"; "\\.\VornAccum0" is the same device.
inline constexpr const char* AcqdrvWin32Path = "\\\\.\\Acqdrv0";
// The driver image a service names to load this driver.
inline constexpr const char* AcqdrvImageName = "acqdrv.sys";

constexpr ULONG AcqdrvIoctl(ULONG n) {
  return CTL_CODE(FILE_DEVICE_UNKNOWN, 0xBE8 + n, METHOD_BUFFERED, FILE_ANY_ACCESS);
}

constexpr ULONG AcqdrvIoctlCollectData = AcqdrvIoctl(0);
constexpr ULONG AcqdrvIoctlSetResolution = AcqdrvIoctl(1);
constexpr ULONG AcqdrvIoctlSetSupplyType = AcqdrvIoctl(2);
constexpr ULONG AcqdrvIoctlDetectorRead = AcqdrvIoctl(3);
constexpr ULONG AcqdrvIoctlSetResolutionImmediate = AcqdrvIoctl(4);
constexpr ULONG AcqdrvIoctlSetResSettleTime = AcqdrvIoctl(5);
constexpr ULONG AcqdrvIoctlGetResSettleTime = AcqdrvIoctl(6);
constexpr ULONG AcqdrvIoctlSet_V0V1 = AcqdrvIoctl(7);
constexpr ULONG AcqdrvIoctlSet_V0 = AcqdrvIoctl(8);
constexpr ULONG AcqdrvIoctlSet_V1 = AcqdrvIoctl(9);
constexpr ULONG AcqdrvIoctlGet_V0V1 = AcqdrvIoctl(10);
constexpr ULONG AcqdrvIoctlXRay_Enable = AcqdrvIoctl(11);
constexpr ULONG AcqdrvIoctlXray_Set_Spot = AcqdrvIoctl(12);
constexpr ULONG AcqdrvIoctlSet_Aperture = AcqdrvIoctl(13);
constexpr ULONG AcqdrvIoctlSetInterlock = AcqdrvIoctl(14);
constexpr ULONG AcqdrvIoctlSetFG = AcqdrvIoctl(15);
constexpr ULONG AcqdrvIoctlSetIonGun = AcqdrvIoctl(16);
constexpr ULONG AcqdrvIoctlGetAccessoryWord = AcqdrvIoctl(17);
constexpr ULONG AcqdrvIoctlPutAccessoryMask = AcqdrvIoctl(18);
constexpr ULONG AcqdrvIoctlGetAccessoryMask = AcqdrvIoctl(19);
constexpr ULONG AcqdrvIoctlWritePortByte = AcqdrvIoctl(20);  // declared, not served
constexpr ULONG AcqdrvIoctlReadPortByte = AcqdrvIoctl(21);
constexpr ULONG AcqdrvIoctlWritePortWord = AcqdrvIoctl(22);
constexpr ULONG AcqdrvIoctlReadPortWord = AcqdrvIoctl(23);

constexpr unsigned DataPointChannels = 128;

#pragma pack(push, 1)

// The read record of AcqdrvIoctlCollectData and AcqdrvIoctlDetectorRead. The first
// word the counter board delivers goes into data[127], the last into data[0].
struct DataPoint {
  std::uint32_t lVr;        // retard-voltage word to apply before counting
  std::uint32_t lV1;        // lens-voltage word to apply before counting
  std::uint32_t lSettleMs;  // lens settle time before the count starts
  std::uint32_t lAccumMs;   // count (dwell) time
  std::uint32_t ID;         // the caller's, returned unchanged
  std::uint16_t data[DataPointChannels];
};

struct AnalyzerSettings {
  std::uint32_t lVr;
  std::uint32_t lV1;
  std::uint32_t reserved;
};

struct SpectrometerSettings {
  std::uint16_t resolution;  // 0 ... 4
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint16_t reserved3;
};

// Record of the port diagnostics; a byte read comes back zero-extended.
struct PortRecord {
  std::uint16_t port;
  std::uint16_t value;
};

#pragma pack(pop)

static_assert(sizeof(DataPoint) == 276);
static_assert(sizeof(AnalyzerSettings) == 12);
static_assert(sizeof(SpectrometerSettings) == 8);
static_assert(sizeof(PortRecord) == 4);

// Model of the analyzer supply ("SupplyType").
enum SUPPLY_TYPE : ULONG { SUPPLY_Q41 = 0, SUPPLY_Q41B = 1, SUPPLY_Q46 = 2, SUPPLY_MAX = 3 };
// Output range of a Q46 supply ("SupplyRange").
enum RANGEQ46 : ULONG { RANGEQ46_Zero = 0, RANGEQ46_One = 1, RANGEQ46_Two = 2, RANGEQ46_MAX = 3 };
enum APERTURE_SETTING : ULONG { AP_NONE = 0, AP_INNER = 1, AP_BOTH = 2 };

// Bits of the accessory word (logical, before the accessory mask).
constexpr ULONG AccessorySpotBits = 0x004F;      // bits 0-3 and 6: X-ray spot pattern
constexpr ULONG AccessoryFloodGunOn = 0x0010;    // bit 4
constexpr ULONG AccessoryIonGunOff = 0x0020;     // bit 5
constexpr ULONG AccessoryXRayStandby = 0x0080;   // bit 7
constexpr ULONG AccessoryApertureBits = 0x0300;  // bits 8-9
constexpr ULONG AccessoryInterlockOff = 0x4000;  // bit 14

// The driver's entry, run when its service starts; `registryPath` names the service key.
NTSTATUS DriverEntry(DRIVER_OBJECT& driver, const std::string& registryPath);
