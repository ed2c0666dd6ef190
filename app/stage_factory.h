// The real stages by type. Called by the controller whenever it starts a
// stage, unless a test gave it a factory of its own.
#pragma once

#include <memory>

#include "app/stage_base.h"

std::unique_ptr<StageBase> CreateStage(StageType type, MiniManager* manager);
