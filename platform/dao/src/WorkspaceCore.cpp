#include "WorkspaceCore.h"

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

void WorkspaceCore::join(const std::shared_ptr<DatabaseCore>& core) {
  for (int level = 0; level < depth_; ++level) core->begin();
  if (depth_ > 0) held_.push_back(core);
  databases_.push_back(core);
}

void WorkspaceCore::begin() {
  std::vector<std::shared_ptr<DatabaseCore>> cores = live();
  for (const auto& core : cores) core->begin();
  ++depth_;
  held_ = std::move(cores);
}

void WorkspaceCore::commit() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  // Every database has written its changes already; committing each one is what remains.
  for (const auto& core : held_)
    if (core->isOpen()) core->commit();
  if (depth_ == 0) held_.clear();
}

void WorkspaceCore::rollback() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  for (const auto& core : held_)
    if (core->isOpen()) core->rollback();
  if (depth_ == 0) held_.clear();
}

void WorkspaceCore::closeAll() {
  while (depth_ > 0) rollback();
  for (const auto& core : live()) core->close();
  databases_.clear();
}

}  // namespace dao
