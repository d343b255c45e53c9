#pragma once
// The workbook builder that fills a worksheet book, whose formula engine computes the formulas,
// and saves it as .xlsx; the workbook's name is the file's base name and its worksheets are
// "Sheet1", "Sheet2"... in the order added unless named.
#include <functional>
#include <string>

#include "sheet/Book.h"
#include "workbook/WorkbookBuilder.h"

namespace workbook {

class BookBuilder final : public WorkbookBuilder {
 public:
  // `open` is told the file once it was written, to show it.
  explicit BookBuilder(std::string path, std::function<void(const std::string&)> open = {});

  std::string workbookName() const override;
  std::string addWorksheet() override;
  void addWorksheet(const std::string& name, const std::string& before) override;
  // A formula that the book refuses throws sheet::BookError.
  void setCell(int row, int col, const CellValue& value) override;
  void nameBlock(const std::string& name, const CellBlock& block) override;
  void addChart() override;
  void addSeries(const ChartSeriesSpec& series) override;
  void setLegend(bool shown) override;
  void setXAxis(const ChartAxisSpec& axis) override;
  void setYAxis(const ChartAxisSpec& axis) override;
  void placeChart() override;
  void addLineChartSheet(const std::string& name) override;
  void addLineSeries(const LineSeriesSpec& series) override;
  // Fits every worksheet's columns to their numbers, then writes the file through a temporary
  // one; a failure throws sheet::BookError, no file left.
  void finish() override;

  const sheet::Book& book() const { return book_; }

 private:
  sheet::Colour colourOf(int index) const;
  int sheetNumber(const std::string& name) const;

  std::string path_;
  std::function<void(const std::string&)> open_;
  sheet::Book book_;
  int sheets_ = 0;
  sheet::Chart chart_;
};

// Opens the file with the desktop's program for it, where the application has a display.
void openWithDesktop(const std::string& path);

}  // namespace workbook
