// The "SpectrumData" sheet written from a viewer that answers by name.
#include <gtest/gtest.h>

#include "layoutor/PublishedProps.h"
#include "layoutor/SpectrumData.h"
#include "layoutortesting/HostDouble.h"

namespace layoutor {
namespace {

using testing::HostDouble;

// The viewer double answers only the names given here, so the other published names read as
// unknown unless a test adds them. The raw pointers serve to script the doubles and are valid as
// long as the references beside them hold the objects.
class SpectrumData : public ::testing::Test {
 protected:
  SpectrumData() : viewerRef(HostDouble::make(viewer)), spectrumRef(HostDouble::make(spectrum)) {
    viewer->answer("ccycle", short(3));
    viewer->answer("IsScanned", true);
    viewer->answer("noHeader", false);
    viewer->answer("ExperimentName", "C 1s survey");
    viewer->answer("NScans", 7);
    // The variant is filled by hand because a plain double would not carry the date type. The
    // value 45000.25 is day 45000 at six in the morning.
    com::Variant etched;
    etched.vt = VT_DATE;
    etched.date = 45000.25;
    viewer->answer("EtchTime", etched);
    viewer->answer("CenterBE", 284.8);
    viewer->answer("CSpectrum", com::Variant(spectrumRef.get()));
    // It differs from the viewer's own 7 so that row 24 shows which object was asked.
    spectrum->answer("NScans", 12);
  }

  HostDouble* viewer;
  com::ComPtr<IDispatch> viewerRef;
  HostDouble* spectrum;
  com::ComPtr<IDispatch> spectrumRef;
  sheet::Book book;
};

TEST_F(SpectrumData, WritesEveryRowOnASheetMadeForIt) {
  book.setSheet(1);
  FillSpectrumData(book, viewerRef.get());
  ASSERT_EQ(book.numSheets(), 2);
  EXPECT_EQ(book.sheetName(2), "SpectrumData");
  // Writing to sheet 2 must leave the caller's current sheet selected.
  EXPECT_EQ(book.sheet(), 1);
  book.setSheet(2);
  // Rows count from 1 and the table from 0: row 14 holds PublishedProps[13], and its name refers
  // to SpectrumData!$D$14.
  for (int row = 1; row <= kPublishedPropCount; ++row) {
    EXPECT_EQ(book.textRC(row, 2), PublishedProps[row - 1].typeName);
    EXPECT_EQ(book.textRC(row, 3), PublishedProps[row - 1].name);
    EXPECT_EQ(book.definedName(PublishedProps[row - 1].name), "SpectrumData!$D$" + std::to_string(row));
  }
  EXPECT_EQ(book.numberRC(1, 4), 3);
  EXPECT_EQ(book.textRC(1, 1), "Ordinal");
  // Automation stores true as -1, and the cell keeps that number.
  EXPECT_EQ(book.numberRC(18, 4), -1) << "true";
  EXPECT_EQ(book.numberRC(22, 4), 0);
  EXPECT_EQ(book.textRC(14, 4), "C 1s survey");
  EXPECT_EQ(book.textRC(14, 1), "String");
  EXPECT_DOUBLE_EQ(book.numberRC(11, 4), 45000.25) << "a date as its day number";
  EXPECT_EQ(book.textRC(11, 1), "Real");
  EXPECT_DOUBLE_EQ(book.numberRC(2, 4), 284.8);
  EXPECT_EQ(book.numberRC(24, 4), 12) << "the current spectrum's own number of scans";
}

TEST_F(SpectrumData, AnUnknownNameLeavesColumnAAsItWas) {
  book.setNumSheets(2);
  book.setSheet(2);
  // The fixture gives no answer for DocName, the name in row 9, so this text shows whether column
  // A is touched.
  book.setTextRC(9, 1, "kept");
  book.setSheet(1);
  FillSpectrumData(book, viewerRef.get());
  book.setSheet(2);
  EXPECT_EQ(book.textRC(9, 4), "##Unknown##");
  EXPECT_EQ(book.textRC(9, 1), "kept");
  EXPECT_EQ(book.textRC(9, 3), "DocName");
}

TEST_F(SpectrumData, NamesReferToTheSheetAsNowNamedQuotedWhenItMustBe) {
  book.setNumSheets(3);
  // The second sheet is found by its position, not its name; the blank in the new name is what
  // calls for the quotes.
  book.setSheetName(2, "Spectrum Data");
  book.setSheet(3);
  FillSpectrumData(book, viewerRef.get());
  EXPECT_EQ(book.sheet(), 3);
  EXPECT_EQ(book.definedName("ExperimentName"), "'Spectrum Data'!$D$14");
  book.setSheet(1);
  // A formula on another sheet proves that the quoted reference can be resolved, not just that its
  // text is right.
  book.setFormulaRC(1, 1, "ExperimentName");
  EXPECT_EQ(book.textRC(1, 1), "C 1s survey");
}

TEST_F(SpectrumData, ASpectrumWithoutADatasetLeavesRow24AsRead) {
  // With a null spectrum there is nothing to replace the viewer's own count of 7.
  viewer->answer("CSpectrum", com::Variant(static_cast<IDispatch*>(nullptr)));
  FillSpectrumData(book, viewerRef.get());
  book.setSheet(2);
  EXPECT_EQ(book.numberRC(24, 4), 7);
}

TEST_F(SpectrumData, AFailingReadOfAKnownNameIsPassedOn) {
  // Unlike an unknown name, which is marked in its cell, a read that fails must end the fill with
  // the error's own text.
  viewer->failRead("comment", "no comment today");
  try {
    FillSpectrumData(book, viewerRef.get());
    FAIL();
  } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "no comment today"); }
}

}  // namespace
}  // namespace layoutor
