#pragma once
#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace sheet {

// Whether the bytes are UTF-8 that Qt decodes and encodes back byte for byte.
inline bool isUtf8(std::string_view bytes) {
  QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(view).toUtf8() == view;
}

}  // namespace sheet
