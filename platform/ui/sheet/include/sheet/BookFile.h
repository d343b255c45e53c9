#pragma once
// Books in files: the control's own format (type 5, read and written, every field but charts kept) and
// the interchange format .xlsx (type 4, written only).
#include <QByteArray>
#include <string>

#include "sheet/Book.h"

namespace sheet {

enum class FileType { Xlsx = 4, Own = 5 };

// Writes to a temporary file beside the target and renames it over the target only when all
// was written; a failure throws BookError and leaves an existing file as it was.
void writeEx(const Book& book, const std::string& path, FileType type);
// Reads a book in the own format (a path of Qt's resources too); a file that is not one
// throws BookError and leaves the book as it was. Its handlers stay.
void readEx(Book& book, const std::string& path);

QByteArray ownFormat(const Book& book);
Book bookFromOwnFormat(const QByteArray& data);

}  // namespace sheet
