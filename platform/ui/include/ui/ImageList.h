#pragma once
// Pictures kept in order, each found by its 1-based index or by its key.
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <vector>

namespace ui {

class ImageList {
 public:
  void add(const QString& key, const QPixmap& picture);
  // A number is an index, a text a key; an index out of range is error 35600, an unknown key 35601.
  const QPixmap& picture(const QVariant& indexOrKey) const;

 private:
  struct Entry {
    QString key;
    QPixmap picture;
  };
  std::vector<Entry> entries_;
};

}  // namespace ui
