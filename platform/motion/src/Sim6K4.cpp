/*
 * Gives each connection a session that cuts incoming bytes into lines, has the shared controller
 * run them and queues the answers with a due time. The reader polls with takeDue() and nextDue(),
 * so delays are simulated without a timer. Sessions and the public simulator object share one
 * controller and take its lock at their entry points, which makes a line run as a whole against
 * the other sessions. Faults set on the controller change how answers are queued.
 */
#include "motion/Sim6K4.h"

#include <algorithm>

#include "SimController.h"
#include "kernel/Clock.h"
#include "trace/Trace.h"

namespace motion {

// connect() already holds the controller lock here, while the destructor takes it itself. The list
// holds plain pointers, so a session must leave it before its memory goes.
SimSession::SimSession(std::shared_ptr<SimController> controller) : controller_(std::move(controller)) {
  controller_->sessions.push_back(this);
}

SimSession::~SimSession() {
  std::lock_guard guard(controller_->lock());
  std::erase(controller_->sessions, this);
}

void SimSession::receive(std::string_view bytes) {
  std::lock_guard guard(controller_->lock());
  if (closed_) return;
  for (char c : bytes) {
    // CR, LF and CR LF each end one line. lastWasCr_ is a member because the CR and its LF can
    // arrive in separate calls.
    bool crThenLf = c == '\n' && lastWasCr_;
    lastWasCr_ = c == '\r';
    if (crThenLf) continue;
    if (c != '\r' && c != '\n') {
      if (line_.size() < kMaxLine)
        line_ += c;
      else
        lineTooLong_ = true;
      continue;
    }
    // Adds one for each other session that still has an unread answer when this line comes in.
    for (SimSession* other : controller_->sessions)
      if (other != this && !other->pending_.empty()) ++controller_->interleavedLines;
    const SimFaults& faults = controller_->faults;
    std::string answer;
    if (log_.size() == kMaxLogLines) log_.pop_front();
    log_.push_back(line_);
    controller_->runLine(line_, lineTooLong_, answer);
    line_.clear();
    lineTooLong_ = false;
    // The line has already run and taken effect; only its answer is withheld.
    if (faults.silence) continue;
    // An answer that doesn't fit is dropped whole, so the reader never sees a cut one, and the
    // line still counts as run.
    if (pendingBytes_ + answer.size() > kMaxPendingAnswer) {
      trace::printf("Sim6K4: answer of %zu bytes dropped, %zu bytes wait unread", answer.size(), pendingBytes_);
      continue;
    }
    std::uint64_t due = GetTickCount64() + faults.replyDelay;
    if (faults.splitReplies) {
      // An answer of 11 bytes goes out as 5 and then 6, the second part kSplitGap later.
      std::size_t half = answer.size() / 2;
      queue(due, answer.substr(0, half));
      queue(due + kSplitGap, answer.substr(half));
    } else {
      queue(due, answer);
    }
  }
}

// An answer due with the last one waiting joins it.
void SimSession::queue(std::uint64_t due, const std::string& text) {
  if (text.empty()) return;
  pendingBytes_ += text.size();
  if (!pending_.empty() && pending_.back().due == due)
    pending_.back().text += text;
  else
    pending_.push_back({due, text});
}

std::string SimSession::takeDue() {
  std::lock_guard guard(controller_->lock());
  std::uint64_t now = GetTickCount64();
  // Stops at the first piece that isn't due yet, even if one behind it is. A short answer queued
  // after a split one would otherwise overtake the second half.
  auto firstLater = std::find_if(pending_.begin(), pending_.end(), [now](const Piece& p) { return p.due > now; });
  std::string text;
  for (auto it = pending_.begin(); it != firstLater; ++it) text += it->text;
  pending_.erase(pending_.begin(), firstLater);
  pendingBytes_ -= text.size();
  return text;
}

std::optional<std::uint64_t> SimSession::nextDue() const {
  std::lock_guard guard(controller_->lock());
  if (pending_.empty()) return std::nullopt;
  return pending_.front().due;
}

bool SimSession::closed() const {
  std::lock_guard guard(controller_->lock());
  return closed_;
}

std::vector<std::string> SimSession::log() const {
  std::lock_guard guard(controller_->lock());
  return {log_.begin(), log_.end()};
}

Sim6K4::Sim6K4() : controller_(std::make_shared<SimController>()) {}

// Sessions share the controller and can outlive this object, so they are marked closed rather than
// left waiting for answers.
Sim6K4::~Sim6K4() { dropConnections(); }

std::shared_ptr<SimSession> Sim6K4::connect() {
  std::lock_guard guard(controller_->lock());
  if (controller_->faults.refuseConnections) return nullptr;
  return std::make_shared<SimSession>(controller_);
}

std::vector<std::uint8_t> Sim6K4::statusBlock() {
  std::lock_guard guard(controller_->lock());
  return controller_->statusBlock();
}

void Sim6K4::setFaults(const SimFaults& faults) {
  std::lock_guard guard(controller_->lock());
  controller_->faults = faults;
}

SimFaults Sim6K4::faults() const {
  std::lock_guard guard(controller_->lock());
  return controller_->faults;
}

void Sim6K4::injectAxisFault(int axis, AxisFault fault) {
  std::lock_guard guard(controller_->lock());
  controller_->injectAxisFault(axis, fault);
}

void Sim6K4::setTravelLimits(int axis, std::int32_t negative, std::int32_t positive) {
  std::lock_guard guard(controller_->lock());
  controller_->setTravelLimits(axis, negative, positive);
}

void Sim6K4::dropConnections() {
  std::lock_guard guard(controller_->lock());
  // Sessions stay in the list until they are destroyed, and their logs remain readable; only
  // unread answers are lost.
  for (SimSession* session : controller_->sessions) {
    session->closed_ = true;
    session->pending_.clear();
    session->pendingBytes_ = 0;
  }
}

std::int32_t Sim6K4::position(int axis) {
  std::lock_guard guard(controller_->lock());
  return controller_->position(axis);
}

std::int32_t Sim6K4::speed(int axis) {
  std::lock_guard guard(controller_->lock());
  return controller_->speed(axis);
}

std::uint32_t Sim6K4::axisStatus(int axis) {
  std::lock_guard guard(controller_->lock());
  return controller_->axisStatus(axis);
}

std::vector<std::vector<std::string>> Sim6K4::logs() const {
  std::lock_guard guard(controller_->lock());
  std::vector<std::vector<std::string>> all;
  // Covers the sessions still alive, closed ones included; a destroyed session takes its log with
  // it.
  for (SimSession* session : controller_->sessions) all.emplace_back(session->log_.begin(), session->log_.end());
  return all;
}

int Sim6K4::interleavedLines() const {
  std::lock_guard guard(controller_->lock());
  return controller_->interleavedLines;
}

}  // namespace motion
