#pragma once
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <string_view>

namespace sheet {

// Whether the bytes are UTF-8 that Qt decodes and encodes back byte for byte.
inline bool isUtf8(std::string_view bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(view).toUtf8() == view;
}

}  // namespace sheet
