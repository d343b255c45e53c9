/*
 * Spreads one transaction, which may be nested, over several databases. depth_ counts the open
 * levels, held_ keeps the cores taking part alive until the outermost level ends, and closing_
 * collects those whose close has to wait for that. begin, commit and rollback go through the cores
 * in turn, and ended cleans up once depth_ is back at zero. Where several cores share a file, the
 * first of them takes it for the rest.
 */
#include "WorkspaceCore.h"

#include <algorithm>
#include <exception>

#include "dao/JetError.h"

namespace dao {

std::vector<std::shared_ptr<DatabaseCore>> WorkspaceCore::live() {
  std::vector<std::shared_ptr<DatabaseCore>> out;
  std::vector<std::weak_ptr<DatabaseCore>> kept;
  for (const auto& weak : databases_) {
    auto core = weak.lock();
    if (!core || !core->isOpen()) continue;
    kept.push_back(core);
    out.push_back(std::move(core));
  }
  databases_ = std::move(kept);
  return out;
}

namespace {

bool sameFileAsOneOf(const DatabaseCore& core, const std::vector<std::shared_ptr<DatabaseCore>>& others) {
  return std::any_of(others.begin(), others.end(),
                     [&](const auto& other) { return other && other->isOpen() && other->fileId() == core.fileId(); });
}

}  // namespace

void WorkspaceCore::join(const std::shared_ptr<DatabaseCore>& core) {
  // Worked out before the core is added to held_, where it would otherwise find itself.
  const bool takeFile = !sameFileAsOneOf(*core, held_);
  // Begins once for each open level: at depth_ 2 a late database begins twice, so that both later
  // commits or rollbacks find a level to end.
  for (int level = 0; level < depth_; ++level) core->begin(takeFile);
  if (depth_ > 0) held_.push_back(core);
  databases_.push_back(core);
}

void WorkspaceCore::begin() {
  std::vector<std::shared_ptr<DatabaseCore>> cores = live();
  std::size_t begun = 0;
  try {
    for (; begun < cores.size(); ++begun) {
      // Compares with the cores already begun: for files A, B, A the third is told not to take the
      // file, since the first has it.
      const std::vector<std::shared_ptr<DatabaseCore>> before(cores.begin(),
                                                              cores.begin() + static_cast<std::ptrdiff_t>(begun));
      cores[begun]->begin(!sameFileAsOneOf(*cores[begun], before));
    }
  } catch (...) {
    // A database that cannot begin (another user writes it) leaves the others as they were.
    rollbackEach({cores.begin(), cores.begin() + static_cast<std::ptrdiff_t>(begun)});
    throw;
  }
  // Reached only when all have begun, so a failed begin leaves depth_ and held_ as they were.
  ++depth_;
  held_ = std::move(cores);
}

void WorkspaceCore::commit() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  // Lowered before the work, so the level counts as ended even if a commit throws, and ended sees
  // the new depth.
  --depth_;
  // Every database has written its changes already; committing each one is what remains.
  // Should one fail, the databases not yet committed are rolled back and the error reported.
  std::size_t done = 0;
  try {
    for (; done < held_.size(); ++done)
      if (held_[done]->isOpen()) held_[done]->commit();
  } catch (...) {
    // done still points at the core that threw, so the range starts one after it.
    rollbackEach({held_.begin() + static_cast<std::ptrdiff_t>(done) + 1, held_.end()});
    ended();
    throw;
  }
  ended();
}

void WorkspaceCore::rollback() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  // All cores are tried before the first failure is thrown on, so one bad database does not leave
  // the others in the transaction.
  std::exception_ptr failure = rollbackEach(held_);
  ended();
  if (failure) std::rethrow_exception(failure);
}

// Leaving an inner level changes nothing here: the cores and the postponed closes are still needed
// by the outer one.
void WorkspaceCore::ended() {
  if (depth_ > 0) return;
  held_.clear();
  for (const auto& core : closing_) core->close();
  closing_.clear();
}

void WorkspaceCore::close(const std::shared_ptr<DatabaseCore>& core) {
  if (depth_ > 0)
    closing_.push_back(core);
  else
    core->close();
}

std::exception_ptr WorkspaceCore::rollbackEach(const std::vector<std::shared_ptr<DatabaseCore>>& cores) {
  std::exception_ptr failure;
  for (const auto& core : cores) {
    try {
      if (core->isOpen()) core->rollback();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  return failure;
}

void WorkspaceCore::closeAll() {
  while (depth_ > 0) rollback();
  for (const auto& core : live()) core->close();
  databases_.clear();
}

}  // namespace dao
