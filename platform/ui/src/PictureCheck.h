#pragma once
// The check of a recording's bytes before they are played: the recording format of this Qt, record
// by record, each record's content read as playing reads it and bounded in size, counts and values.
#include <QByteArrayView>
#include <QString>

namespace ui {

// Why the bytes are not played; empty when every record is one the player reads safely.
QString pictureFault(QByteArrayView bytes);

}  // namespace ui
