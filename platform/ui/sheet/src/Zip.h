#pragma once
// A zip archive of stored (uncompressed) entries, as .xlsx files may be.
#include <QByteArray>
#include <QString>
#include <vector>

namespace sheet {

class ZipWriter {
 public:
  void add(const QString& name, const QByteArray& data);
  QByteArray finish() const;

 private:
  struct Entry {
    QByteArray name;
    quint32 crc = 0;
    quint32 size = 0;
    quint32 offset = 0;
  };
  std::vector<Entry> entries_;
  QByteArray body_;
};

quint32 crc32(const QByteArray& data);

}  // namespace sheet
