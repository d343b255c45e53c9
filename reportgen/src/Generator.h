#pragma once
// Execute: the composition report of a depth profile, written as "CompositionReport.xlsx" into
// the data folder and shown with the desktop's program.
#include <filesystem>
#include <memory>

#include "interfaces/Xsecta.h"
#include "workbook/WorkbookBuilder.h"

#include "TabulonModule.h"

namespace tabulon {

inline constexpr char kTablesSheet[] = "Composition Tables";

// Builds the report of the profile (none: an empty "Composition Tables") in the book, which the
// cycle tables share.
void writeReport(const std::shared_ptr<workbook::WorkbookBuilder>& book, ILookup& lookup, IDispatch* profile);

// "CompositionReport.xlsx" in the folder, or the first free "CompositionReport-n.xlsx".
std::filesystem::path freeReportPath(const std::filesystem::path& folder);

}  // namespace tabulon

class TGeneratorImpl : public com::Object<_GeneratorImpl<TGeneratorImpl>, com::SupportsErrorInfo<_Generator>>,
                       public com::ReportsAs<tabulon::kGeneratorProgId> {
 public:
  TARNEX_DECL__GENERATOR
};
