#include "app/stage_factory.h"

#include "app/stage_completed.h"

std::unique_ptr<StageBase> CreateStage(StageType type, MiniManager* manager) {
  switch (type) {
    case STAGE_COMPLETED:
      return std::make_unique<StageCompleted>(manager);
    default:
      return nullptr;
  }
}
