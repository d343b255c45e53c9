#pragma once
#include <string>

#include "sheet/Book.h"

namespace sheet {

// Writes the book as .xlsx to a temporary file beside path, renamed over it when all was written.
void writeXlsx(const Book& book, const std::string& path);

}  // namespace sheet
