#pragma once
// The clipboard: text, and pictures as PNG and SVG at once.
#include <QByteArray>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>

namespace ui::clipboard {

inline constexpr const char* kPngType = "image/png";
inline constexpr const char* kSvgType = "image/svg+xml";

void setText(const QString& text);
QString text();
// Paints the picture twice, into a PNG image and an SVG drawing of the given pixel size.
void setPicture(QSize size, const std::function<void(QPainter&)>& paint);
// The picture as the clipboard holds it: a PNG image painted on white, an SVG drawing.
QByteArray pngBytes(QSize size, const std::function<void(QPainter&)>& paint);
QByteArray svgBytes(QSize size, const std::function<void(QPainter&)>& paint);
// The picture's bytes in that type, empty when the clipboard has none.
QByteArray picture(const char* type);

}  // namespace ui::clipboard
