/*
 * Writes a book to a file in its own format or as Xlsx, and reads the own format back.
 */
#include "sheet/BookFile.h"

#include <QFile>
#include <QSaveFile>

#include "Xlsx.h"

namespace sheet {
namespace {

constexpr qint64 kLargestFile = 256 * 1024 * 1024;

}  // namespace

void writeEx(const Book& book, const std::string& path, FileType type) {
  if (type == FileType::Xlsx) return writeXlsx(book, path);
  QByteArray data = ownFormat(book);
  QSaveFile file(QString::fromStdString(path));
  // QSaveFile replaces the target at commit, so a failed write leaves the former file in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    throw BookError("Cannot write " + path + ": " + file.errorString().toStdString());
}

void readEx(Book& book, const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw BookError("Cannot read " + path + ": " + file.errorString().toStdString());
  if (file.size() > kLargestFile) throw BookError("Cannot read " + path + ": too large");
  // Decoding finishes before the book takes the content, so if it throws, the book is unchanged.
  book.takeContentOf(bookFromOwnFormat(file.readAll()));
}

}  // namespace sheet
