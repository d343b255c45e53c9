#pragma once
// Walks one sheet of a workbook row by row and delivers the displayed text of each cell it
// accepts, with its index among the cells delivered. The workbook is reached only through its
// dispatch face, by member name ("Sheet", "LastCol", "LastRow", "FormattedTextRC",
// "ColHidden"); a failing call throws com::ComError.
#include <string>

#include "com/Com.h"
#include "layoutor/Collist.h"

namespace layoutor {

// Every column of the sheet's used area.
class TTblTextExtractor {
 public:
  // `sheet` counts from 1.
  TTblTextExtractor(IDispatch* workbook, int sheet);
  virtual ~TTblTextExtractor() = default;
  TTblTextExtractor(const TTblTextExtractor&) = delete;
  TTblTextExtractor& operator=(const TTblTextExtractor&) = delete;

  virtual void Reset();
  // False when the sheet is used up.
  virtual bool GetNext(int& index, std::string& text);
  // The cells a delivered row has.
  virtual int GetColCount();

 protected:
  // Moves to the next cell; false past the last used row.
  bool Advance();
  virtual bool AcceptColumn();

  void SelectSheet();
  int LastCol();
  bool ColHidden(int column);
  std::string FormattedTextRC(int row, int column);

  com::ComPtr<IDispatch> workbook_;
  int sheet_;
  int lastRow_ = 0;
  int lastCol_ = 0;
  int row_ = 1;
  int col_ = 1;
  int delivered_ = 0;
};

// The columns that are not hidden.
class TVisColExtractor : public TTblTextExtractor {
 public:
  using TTblTextExtractor::TTblTextExtractor;
  int GetColCount() override;

 protected:
  bool AcceptColumn() override;
};

// The listed columns in the list's order, also those beyond the used area; on an empty sheet
// row 1.
class TEnumeratedColExtractor : public TTblTextExtractor {
 public:
  TEnumeratedColExtractor(IDispatch* workbook, int sheet, const CColList& columns);
  void Reset() override;
  bool GetNext(int& index, std::string& text) override;
  int GetColCount() override;

 protected:
  bool AcceptColumn() override;

 private:
  CColList columns_;
};

}  // namespace layoutor
