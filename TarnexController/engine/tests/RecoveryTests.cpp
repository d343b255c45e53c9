/*
 * Tests the recovery file from its single values up to whole runs resumed from it. ValueWriter and
 * ValueReader handle tagged values, EncodeRecovery and DecodeRecovery build a complete image from
 * them, and MergeScan or XAccumulator is then constructed from that image. The run tests copy the
 * file while an accumulation is in progress, end that run, and rebuild a second one from the copy.
 * A rebuilt run starts paused and needs SetPaused(Active) before it counts further.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/AnalyzerState.h"
#include "enginetesting/EngineFixture.h"
#include "engine/MergeScan.h"
#include "engine/RecoveryStream.h"
#include "engine/XAccumulator.h"

namespace controller {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ValueStreamTest, IntegersTakeTheSmallestFormThatHoldsThem) {
  struct Case {
    std::int32_t value;
    std::vector<std::uint8_t> bytes;
  };
  // The first byte is a tag that gives the width, and the value follows with its low byte first.
  // 128 no longer fits a signed byte and 40000 is above 32767, so each moves up to the next form.
  for (const Case& c : {Case{-64, {0x02, 0xC0}}, Case{127, {0x02, 0x7F}}, Case{128, {0x03, 0x80, 0x00}},
                        Case{-32768, {0x03, 0x00, 0x80}}, Case{40000, {0x04, 0x40, 0x9C, 0x00, 0x00}}}) {
    ValueWriter writer;
    writer.WriteInteger(c.value);
    EXPECT_EQ(bytesOf(writer.Bytes()), c.bytes) << c.value;
    ValueReader reader(c.bytes);
    EXPECT_EQ(reader.ReadInteger(), c.value);
    // A reader that wants a real also accepts the integer forms.
    ValueReader asFloat(c.bytes);
    EXPECT_EQ(asFloat.ReadFloat(), c.value);
  }
}

TEST(ValueStreamTest, RealsAreTenByteExtendedNumbers) {
  ValueWriter writer;
  writer.WriteFloat(1.0);
  // Tag, then eight mantissa bytes and two bytes of sign and exponent, low byte first. The
  // mantissa's leading one is stored explicitly, hence 0x80, and the exponent of 1.0 is the bias,
  // 0x3FFF.
  EXPECT_EQ(bytesOf(writer.Bytes()), (std::vector<std::uint8_t>{0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  for (double value : {0.0, -0.0, 284.8, -1e-300, 4.9e-324, 1.7976931348623157e308, 0.125, -3.5,
                       std::numeric_limits<double>::infinity()}) {
    std::uint8_t extended[10];
    EncodeExtended(value, extended);
    const double back = DecodeExtended(extended);
    EXPECT_EQ(back, value);
    // 0.0 and -0.0 compare equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(back), std::signbit(value));
  }
  std::uint8_t nan[10];
  EncodeExtended(std::numeric_limits<double>::quiet_NaN(), nan);
  // NaN is unequal even to itself, so it can't go through the loop above.
  EXPECT_TRUE(std::isnan(DecodeExtended(nan)));
}

TEST(ValueStreamTest, StringsLongerThan255BytesHaveAFourByteLength) {
  const std::string shortText(255, 'a'), longText(256, 'b');
  ValueWriter writer;
  writer.WriteString(shortText);
  writer.WriteString(longText);
  writer.WriteBoolean(true);
  writer.WriteBoolean(false);
  const auto bytes = bytesOf(writer.Bytes());
  EXPECT_EQ(bytes[0], 0x06);
  EXPECT_EQ(bytes[1], 255);
  // The short string takes a tag, one length byte and 255 characters, indices 0 to 256, so the
  // next tag is at 257. Its length follows low byte first: 0 | 1 << 8 is 256.
  EXPECT_EQ(bytes[257], 0x0C);
  EXPECT_EQ(bytes[258] | bytes[259] << 8, 256);
  ValueReader reader(bytes);
  EXPECT_EQ(reader.ReadString(), shortText);
  EXPECT_EQ(reader.ReadString(), longText);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_FALSE(reader.ReadBoolean());
  // Reading past the last value raises an error instead of returning a default.
  EXPECT_THROW(reader.ReadBoolean(), StreamReadError);
}

TEST(ValueStreamTest, AValueOfAnotherKindIsRefused) {
  const std::vector<std::uint8_t> boolean{0x09};
  EXPECT_THROW(ValueReader(boolean).ReadInteger(), StreamReadError);
  EXPECT_THROW(ValueReader(boolean).ReadFloat(), StreamReadError);
  EXPECT_THROW(ValueReader(boolean).ReadString(), StreamReadError);
}

// Meant for encoding tests: it has one partial and one whole cell, and both kinds of number. Its
// three spectrum points are far too few for its steps and offsets, so a test that builds a run
// from it has to resize the spectrum first.
RecoveryImage sampleImage() {
  RecoveryImage image;
  image.resolution = 2;
  image.lowEnergy = 270;
  image.stepsize = 0.3;
  image.npts = 100;
  image.gated = true;
  image.reads = 1234;
  image.firstStep = -64;
  image.lastStep = 164;
  image.lowestOffset = -64;
  image.highestOffset = 64;
  image.currentStep = -64;
  image.cells = {{0.5, false, -64, -64}, {1.0, true, 63, 63}};
  image.spectrum = {1.5, 2.5, -3};
  image.hardwareSettings = "Resolution=2\r\n";
  image.part = ScannedRecovery{3, 1, 260.5, 319.3, 260.5};
  return image;
}

TEST(RecoveryFileTest, TheFileStartsWithTheMagicAndTheTypeName) {
  const auto bytes = bytesOf(EncodeRecovery(sampleImage()));
  // Magic, type name, resolution 2, low energy 270 as an extended real, the tag of Stepsize.
  const std::vector<std::uint8_t> head{0x04, 'Q', 'R', 'V', 'K', 0x06, 0x09, 'M',  'e',  'r',
                                       'g',  'e', 'S', 'c', 'a', 'n',  0x02, 0x02, 0x05, 0,
                                       0,    0,   0,   0,   0,   0,    0x87, 0x07, 0x40, 0x05};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
}

TEST(RecoveryFileTest, AnImageComesBackAsItWasWritten) {
  for (bool scanned : {true, false}) {
    RecoveryImage image = sampleImage();
    if (!scanned) image.part = UnscannedRecovery{50, 284.8, 2};
    const auto bytes = bytesOf(EncodeRecovery(image));
    const RecoveryImage back = DecodeRecovery(bytes);
    // Comparing the encodings covers the stored fields in one step. The checks on single fields
    // below are still needed, because a field left out by both writer and reader would not show
    // here.
    EXPECT_EQ(EncodeRecovery(back), EncodeRecovery(image));
    // The type name follows from which kind of part the image holds.
    EXPECT_EQ(back.TypeName(), std::string(scanned ? "MergeScan" : "XAccumulator"));
    ASSERT_EQ(back.cells.size(), 2u);
    EXPECT_EQ(back.cells[1].channel, 63);
    EXPECT_TRUE(back.cells[1].whole);
    EXPECT_EQ(back.spectrum, image.spectrum);
  }
}

TEST(RecoveryFileTest, AnImageWithoutSpectrumPointsOrCellsComesBack) {
  RecoveryImage image = sampleImage();
  image.cells.clear();
  image.spectrum.clear();
  const RecoveryImage back = DecodeRecovery(bytesOf(EncodeRecovery(image)));
  EXPECT_TRUE(back.cells.empty());
  EXPECT_TRUE(back.spectrum.empty());
  EXPECT_EQ(EncodeRecovery(back), EncodeRecovery(image));
}

TEST(RecoveryFileTest, EveryTruncationOfAFileIsRefused) {
  const auto bytes = bytesOf(EncodeRecovery(sampleImage()));
  // Starts with an empty file and stops one byte short of the full one, so a write cut off at any
  // point is not taken for a usable image.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_THROW(DecodeRecovery(std::span(bytes.data(), size)), StreamReadError) << size;
}

TEST(RecoveryFileTest, AnotherMagicOrTypeIsRefused) {
  auto bytes = bytesOf(EncodeRecovery(sampleImage()));
  // Byte 4 is the last letter of the magic. It is put back before byte 7, the first letter of the
  // type name, is changed, so that the second refusal comes from the name alone.
  bytes[4] = 'X';
  try {
    DecodeRecovery(bytes);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "XAccumulatorBase::XAccumulatorBase(): Invalid input file");
  }
  bytes[4] = 'K';
  bytes[7] = 'X';  // "MXrgeScan"
  try {
    DecodeRecovery(bytes);
    FAIL();
  } catch (const std::runtime_error& error) { EXPECT_STREQ(error.what(), "Unrecognized type in recovery file"); }
}

class RecoveryTest : public EngineTest {
 protected:
  RecoveryTest() {
    startDriver();
    analyzerState().dwell = 50;
  }
  bool runToEnd(XAccumulatorBase& accumulator) {
    return runUntil([&] { return accumulator.Finished(); });
  }
  // Stopping is not taken to be immediate: the clock has to run on until the accumulator reports
  // that it has finished.
  bool stop(XAccumulatorBase& accumulator) {
    accumulator.StopAccumulation();
    return runToEnd(accumulator);
  }
  std::vector<std::uint8_t> copyOfFile() { return ReadRecoveryFile(RecoveryFilePath()); }
  void putBack(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(RecoveryFilePath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // GetSpectrum fills a buffer that the caller has sized to Npts.
  static std::vector<std::int32_t> spectrum(XAccumulatorBase& accumulator) {
    std::vector<std::int32_t> points(accumulator.Npts());
    accumulator.GetSpectrum(points.data(), accumulator.Npts());
    return points;
  }
};

TEST_F(RecoveryTest, TheTypeInquiryReadsTheNameAndLeavesAForeignFileClosed) {
  // A missing file and a foreign one get the same answer, with no exception.
  EXPECT_EQ(GetRecoveryFileType(RecoveryFilePath()), "");
  WriteRecoveryFile(RecoveryFilePath(), sampleImage());
  EXPECT_EQ(GetRecoveryFileType(RecoveryFilePath()), "MergeScan");
  std::ofstream(RecoveryFilePath(), std::ios::binary) << "not a recovery file";
  EXPECT_EQ(GetRecoveryFileType(RecoveryFilePath()), "");
  // Also shows that the inquiry kept no handle, since on Windows an open file can refuse to be
  // deleted.
  RemoveRecoveryFile(RecoveryFilePath());
  EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
}

TEST_F(RecoveryTest, AScannedRunRebuiltFromItsFileResumesWithAFreshScanAndCompletes) {
  std::vector<std::uint8_t> saved;
  {
    MergeScan scan(scannedRequest(3, 60, 275, 20));
    // Steps of 10 ms end the wait soon after the first scan, while the other two are still to
    // come.
    ASSERT_TRUE(runUntil([&] { return scan.ScansDone() == 1; }, 600000, 10));
    // Taken before the run is stopped and written back later, so the test does not depend on what
    // stopping leaves on disk.
    saved = copyOfFile();
    ASSERT_TRUE(stop(scan));
  }
  const RecoveryImage image = DecodeRecovery(saved);
  ASSERT_EQ(std::get<ScannedRecovery>(image.part).scansDone, 1u);
  EXPECT_NE(image.hardwareSettings.find("DetectorConstantsRes_4=0,0,0.011328125\r\n"), std::string::npos);
  // Long enough to need the string form with a four-byte length.
  EXPECT_GT(image.hardwareSettings.size(), 255u);
  putBack(saved);
  int completed = 0;
  MergeScan scan(DecodeRecovery(copyOfFile()));
  scan.SetOnComplete([&](XAccumulatorBase&) { ++completed; });
  EXPECT_EQ(scan.GetState(), Paused);
  EXPECT_EQ(scan.ScansDone(), 1u);
  EXPECT_EQ(scan.Npts(), 60);
  EXPECT_DOUBLE_EQ(scan.Stepsize(), 20.0 / 60);
  std::vector<double> stored(image.spectrum.begin() + scan.SpectrumBase(),
                             image.spectrum.begin() + scan.SpectrumBase() + 60);
  const auto rebuilt = spectrum(scan);
  // GetSpectrum returns the points in the reverse of their stored order and cuts the fractions
  // off: stored point 0 comes out as point 59.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(rebuilt[59 - i], static_cast<std::int32_t>(stored[i]));
  scan.SetHardwareFromStringList();
  clock_.advance(5000);
  EXPECT_EQ(scan.ScansDone(), 1u);  // paused until resumed
  scan.SetPaused(Active);
  ASSERT_TRUE(runToEnd(scan));
  pump();
  EXPECT_EQ(scan.GetState(), Idle);
  EXPECT_EQ(scan.ScansDone(), 3u);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
}

TEST_F(RecoveryTest, ADitheredRunRebuiltAfter37ReadsSettlesAtPairSixAndGoesOnCounting) {
  // Set before the accumulator is created; the fixture's destructor puts the earlier configuration
  // back.
  SpectrometerConfig config;
  config.UnscannedRecoveryWriteEveryNReads = 37;
  replaceSpectrometerConfig(config);
  AccumulationRequest request;
  request.correctionFlags = Dither;
  request.resolution = 2;
  request.centerbe = 284.8;
  std::vector<std::uint8_t> saved;
  {
    XAccumulator accumulator(request);
    // The file is written after every 37th read and the next write would come at 74, so at 40
    // reads it still holds the state of read 37.
    ASSERT_TRUE(runUntil([&] { return accumulator.Reads() >= 40; }, 600000, 10));
    saved = copyOfFile();
    ASSERT_TRUE(stop(accumulator));
  }
  const RecoveryImage image = DecodeRecovery(saved);
  ASSERT_EQ(image.reads, 37u);
  XAccumulator accumulator(image);
  // While paused, the rebuilt run still completes a read to settle the analyzer but does not count
  // it, so Reads stays at 37.
  ASSERT_TRUE(runUntil([&] { return accumulator.Reads() == 37 && accumulator.Status() != ReadPending; }));
  // Pair 6 of the cycle centres the analyzer two steps above the first.
  const double settling = (image.firstStep + 2) * image.stepsize + image.lowEnergy;
  // The read holds integer words, so the expected energy is converted to voltages and then to
  // words before the comparison.
  const auto expected = VoltsToWords(spectrometerConfig(), Detector::VoltagesForEnergy(settling));
  EXPECT_EQ(static_cast<LONG>(accumulator.CompletedRead().lVr), expected.vr);
  accumulator.SetPaused(Active);
  // Only after the run is set active does the count move on from 37.
  ASSERT_TRUE(runUntil([&] { return accumulator.Reads() >= 45; }));
  ASSERT_TRUE(stop(accumulator));
}

TEST_F(RecoveryTest, AStoredGeometryThatWouldLeaveTheBufferIsRefused) {
  RecoveryImage image = sampleImage();
  // These steps and offsets need a far longer buffer; the next test gives the same geometry 360
  // points.
  image.spectrum.assign(3, 0.0);
  EXPECT_THROW(MergeScan{image}, std::runtime_error);
  image.part = UnscannedRecovery{0, 284.8, 7};
  EXPECT_THROW(XAccumulator{image}, std::runtime_error);
  // An XAccumulator is also refused an image whose part belongs to a scanned run.
  image.part = ScannedRecovery{};
  EXPECT_THROW(XAccumulator{image}, std::runtime_error);
}

TEST_F(RecoveryTest, StoredSettingsWithoutAnApertureStopAfterResolutionAndDwell) {
  RecoveryImage image = sampleImage();
  image.hardwareSettings = "Resolution=4\r\nDetectorDwell=77\r\nInterlockState=1\r\n";
  // Large enough for every step combined with every offset: 64 + 164 + 4 + 64 + 64 = 360.
  image.spectrum.assign(image.highestOffset + image.lastStep + 4 - image.firstStep - image.lowestOffset, 0.0);
  MergeScan scan(image);
  try {
    scan.SetHardwareFromStringList();
    // The settings are applied one after another, and a missing one ends the sequence with a
    // conversion error. What was applied before it stays in force, as the resolution and dwell
    // checks below show.
    FAIL();
  } catch (const std::runtime_error& error) { EXPECT_STREQ(error.what(), "'' is not a valid integer value"); }
  EXPECT_EQ(Detector::CurrentResolution(), 4);
  EXPECT_EQ(scan.GetDwell(), 77);
  scan.DiscardStoredHardwareSettings();
  // After the discard there is nothing left to apply, and the call raises an error instead of
  // doing nothing.
  EXPECT_THROW(scan.SetHardwareFromStringList(), std::runtime_error);
  ASSERT_TRUE(stop(scan));
}

}  // namespace
}  // namespace controller
