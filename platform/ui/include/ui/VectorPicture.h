#pragma once
// A vector picture: what a painter draws over a frame, recorded as a QPicture and kept as its
// bytes. Played back on any painter, texts stay texts and lines stay lines at that device's
// resolution, stretched onto whatever rectangle it is played into.
#include <QByteArray>
#include <QByteArrayView>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

namespace ui {

// A unit of a recording counts as a screen pixel, a 96th of an inch.
inline constexpr int kPictureUnitsPerInch = 96;

// The frame is in the recording's units.
QByteArray recordPicture(QSize frame, const std::function<void(QPainter&)>& paint);
bool isRecording(QByteArrayView bytes);
// Why a recording, such as one read from a file, is not played: every record is checked (size,
// counts, bounds) before anything plays. Empty for a recording that plays.
QString refusedPicture(QByteArrayView bytes);
// The frame it was recorded over; empty for bytes that are no recording.
QSize recordedFrame(QByteArrayView bytes);
// Plays the recording stretched onto `target`; false for bytes that are no recording or are refused.
bool playPicture(QPainter& painter, QByteArrayView bytes, const QRectF& target);

}  // namespace ui
