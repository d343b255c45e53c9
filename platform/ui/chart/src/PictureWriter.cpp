/*
 * Keeps one process-wide picture writer, null until set, in an atomic for concurrent access.
 */
#include "chart/PictureWriter.h"

#include <atomic>

namespace chart {
namespace {

std::atomic<PictureWriter> writer = nullptr;

}  // namespace

void setPictureWriter(PictureWriter next) { writer = next; }

PictureWriter pictureWriter() { return writer.load(); }

}  // namespace chart
